// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - operation files.
#include "OperationFile.h"

#include "DrivePaths.h"
#include "FileSpec.h"
#include "safe_file.h"

namespace vorlix::operation {
namespace {

// Free-field reading: fields end at a comma or a line end; blanks around an
// unquoted field are skipped; a quoted field runs to its closing quote.
class FieldReader {
public:
    explicit FieldReader(QByteArray data) : data_(std::move(data)) {}

    std::optional<QByteArray> next() {
        skipBlanks();
        if (pos_ >= data_.size()) {
            return std::nullopt;
        }
        QByteArray field;
        if (data_[pos_] == '"') {
            const qsizetype close = data_.indexOf('"', pos_ + 1);
            if (close < 0) {
                return std::nullopt;
            }
            field = data_.mid(pos_ + 1, close - pos_ - 1);
            pos_ = close + 1;
            skipBlanks();
        } else {
            const qsizetype start = pos_;
            while (pos_ < data_.size() && data_[pos_] != ',' && data_[pos_] != '\r' &&
                   data_[pos_] != '\n') {
                ++pos_;
            }
            field = data_.mid(start, pos_ - start).trimmed();
        }
        // One separator: a comma, or a line end (CR LF, LF or CR).
        if (pos_ < data_.size() && data_[pos_] == ',') {
            ++pos_;
        } else if (pos_ < data_.size() && data_[pos_] == '\r') {
            ++pos_;
            if (pos_ < data_.size() && data_[pos_] == '\n') {
                ++pos_;
            }
        } else if (pos_ < data_.size() && data_[pos_] == '\n') {
            ++pos_;
        }
        return field;
    }

    // The version line is read as a whole line of text.
    std::optional<QByteArray> line() {
        if (pos_ >= data_.size()) {
            return std::nullopt;
        }
        qsizetype end = data_.indexOf('\n', pos_);
        if (end < 0) {
            end = data_.size();
        }
        QByteArray l = data_.mid(pos_, end - pos_);
        if (l.endsWith('\r')) {
            l.chop(1);
        }
        pos_ = end + 1;
        return l;
    }

private:
    void skipBlanks() {
        while (pos_ < data_.size() && (data_[pos_] == ' ' || data_[pos_] == '\t')) {
            ++pos_;
        }
    }

    QByteArray data_;
    qsizetype pos_ = 0;
};

QByteArray Flag(bool value) {
    return value ? QByteArrayLiteral(" 1 \r\n") : " 0 \r\n";
}

QByteArray Quoted(const QString &s) {
    return '"' + s.toUtf8() + "\"\r\n";
}

// Operation files are a few lines; anything far larger is no operation file.
constexpr size_t kMaxFileSize = 1 << 20;
// No field is longer than a path can be: a longer one is no setup.
constexpr qsizetype kMaxFieldBytes = 4096;

bool TooLong(const std::optional<QByteArray> &field) {
    return field && field->size() > kMaxFieldBytes;
}

} // namespace

QByteArray SetupFileBytes(const QString &version, const SetupRecord &setup) {
    QByteArray data = version.toUtf8() + "\r\n";
    data += Flag(setup.blnEncrypt) + Flag(setup.blnConfirmFiles) + Flag(setup.blnOutputFilesSame) +
            Flag(setup.blnSubdirectories);
    for (int side = 0; side < 2; ++side) {
        data += Quoted(setup.astrDirpath[side]) + Quoted(setup.astrFilespec[side]);
    }
    return data;
}

bool SaveSetupFile(const QString &hostPath, const QString &version, const SetupRecord &setup) {
    const QByteArray data = SetupFileBytes(version, setup);
    // Written whole or not at all: a failed save keeps the previous file, and
    // a link at the path is refused rather than written through.
    return safefile::replace_whole(files::HostBytes(hostPath).constData(), data.constData(),
                                   size_t(data.size())) == 0;
}

std::optional<OperationFile> ReadSetupFile(const QString &hostPath) {
    // A link to a file is read as the file; a FIFO or device is refused.
    int fd = -1;
    if (safefile::open_input(files::HostBytes(hostPath).constData(), fd) != 0) {
        return std::nullopt;
    }
    QByteArray data(qsizetype(kMaxFileSize) + 1, Qt::Uninitialized);
    size_t got = 0;
    const int e = safefile::read_up_to(fd, data.data(), size_t(data.size()), got);
    safefile::close_input(fd);
    if (e != 0 || got > kMaxFileSize) {
        return std::nullopt;
    }
    data.truncate(qsizetype(got));
    return ParseSetupFile(data);
}

std::optional<OperationFile> ParseSetupFile(const QByteArray &data) {
    if (size_t(data.size()) > kMaxFileSize) {
        return std::nullopt;
    }
    FieldReader reader(data);
    OperationFile file;
    const auto version = reader.line();
    if (!version || TooLong(version)) {
        return std::nullopt;
    }
    file.version = QString::fromUtf8(*version);
    for (int &flag : file.flags) {
        const auto field = reader.next();
        if (TooLong(field)) {
            return std::nullopt;
        }
        bool ok = false;
        const int value = field ? field->toInt(&ok) : -1;
        if (!ok || (value != 0 && value != 1)) {
            return std::nullopt;
        }
        flag = value;
    }
    for (int side = 0; side < 2; ++side) {
        const auto folder = reader.next();
        const auto spec = reader.next();
        if (!folder || !spec || TooLong(folder) || TooLong(spec)) {
            return std::nullopt;
        }
        file.folder[side] = QString::fromUtf8(*folder);
        file.spec[side] = QString::fromUtf8(*spec);
    }
    // An output specification naming a file outside its folder is refused
    // as a bad flag is: the file does not load.
    if (files::LeavesItsFolder(file.spec[kOutput])) {
        return std::nullopt;
    }
    return file;
}

SetupRecord SetupOf(const OperationFile &file) {
    SetupRecord s;
    s.blnEncrypt = file.flags[0] == 1;
    s.blnOutputFilesSame = file.flags[2] == 1;
    s.blnSubdirectories = file.flags[3] == 1;
    for (int side = 0; side < 2; ++side) {
        s.astrDirpath[side] = file.folder[side];
        s.astrFilespec[side] = file.spec[side];
    }
    return s;
}

} // namespace vorlix::operation
