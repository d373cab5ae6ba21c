// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - speed of the randomness value (fr) and of the whole byte-pair
// plot beside md5sum, on the same 1 GiB files in tmpfs, in the same run.
//
//   randomness_bench [--runs N] [--mib N] [--dir DIR]
//
// Two files are made from real data: text (documentation and Python sources
// from the system, repeated) and that text encrypted by the engine (32 MiB
// encrypted once, repeated). For each the program prints MB/s (10^6 bytes per
// second, medians of N runs) of `md5sum`, of fr through the fileutil library
// and of the plot in frmGraphic (offscreen, drawing included: from the click
// on "Display" until it reads "Close"), and the ratios to md5sum.
#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "GraphicWindow.h"
#include "vorlixcore.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace vorlix;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Up to limit bytes of text files under the folders, in listing order.
QByteArray RealText(qint64 limit) {
    QByteArray corpus;
    for (const QString &root : {QStringLiteral("/usr/share/doc"), QStringLiteral("/usr/lib")}) {
        QDirIterator it(root, {"*.txt", "*.md", "README*", "copyright", "*.py", "*.rst"},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext() && corpus.size() < limit) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly)) {
                corpus += f.read(limit - corpus.size());
            }
        }
    }
    return corpus;
}

// Writes piece again and again until the file holds total bytes.
bool WriteRepeated(const QString &path, const QByteArray &piece, qint64 total) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        return false;
    }
    for (qint64 written = 0; written < total;) {
        const qint64 n = std::min<qint64>(piece.size(), total - written);
        if (f.write(piece.constData(), n) != n) {
            return false;
        }
        written += n;
    }
    return true;
}

QByteArray Encrypted(const QByteArray &plain, const QString &dir) {
    const QString in = dir + "/vorlix-bench-plain", out = dir + "/vorlix-bench-enc";
    WriteRepeated(in, plain, plain.size());
    uint8_t key[64];
    for (int i = 0; i < 64; ++i) {
        key[i] = uint8_t(40 + (i * 29) % 80);
    }
    QByteArray result;
    if (allocate_buffers() == 1) {
        operation_initialization(key, int32_t(plain.size()));
        if (encrypt_file(in.toUtf8().constData(), out.toUtf8().constData()) == 0) {
            QFile f(out);
            f.open(QIODevice::ReadOnly);
            result = f.readAll();
        }
        deallocate_buffers();
    }
    QFile::remove(in);
    QFile::remove(out);
    return result;
}

double Md5sumSeconds(const QString &path) {
    QElapsedTimer t;
    t.start();
    const QByteArray cmd = "md5sum '" + path.toUtf8() + "' >/dev/null";
    if (std::system(cmd.constData()) != 0) {
        std::fprintf(stderr, "md5sum failed\n");
    }
    return double(t.nsecsElapsed()) / 1e9;
}

double FrSeconds(const QString &drivePath, double &value) {
    QElapsedTimer t;
    t.start();
    value = files::Fr(drivePath, 256);
    return double(t.nsecsElapsed()) / 1e9;
}

double PlotSeconds(const QString &drivePath, qint64 length, uint64_t &pairs) {
    randomness::GraphicSetup g;
    g.caption = "Input file: bench";
    g.path = drivePath;
    g.length = length - length % 2;
    randomness::GraphicWindow w(g);
    w.show();
    QApplication::processEvents();
    auto *display = w.findChild<QPushButton *>("cmdDisplay");
    QElapsedTimer t;
    t.start();
    display->click();              // returns when the plot has ended
    QApplication::processEvents(); // the last repaint
    const double s = double(t.nsecsElapsed()) / 1e9;
    pairs = w.model.counts().Pairs();
    if (display->text() != "Close") {
        std::fprintf(stderr, "the plot did not finish\n");
    }
    return s;
}

void Measure(const char *kind, const QString &path, int runs) {
    const qint64 size = QFileInfo(path).size();
    const double mb = double(size) / 1e6;
    const QString drive = files::FromHost(path);
    std::vector<double> md5, fr, plot;
    double value = 0;
    uint64_t pairs = 0;
    Md5sumSeconds(path); // warm up
    for (int i = 0; i < runs; ++i) {
        md5.push_back(Md5sumSeconds(path));
        fr.push_back(FrSeconds(drive, value));
        plot.push_back(PlotSeconds(drive, size, pairs));
    }
    const double m = mb / Median(md5), f = mb / Median(fr), p = mb / Median(plot);
    std::printf("%-10s %8.0f MB  md5sum %7.1f MB/s   fr %7.1f MB/s (%.2fx, value %.3f)   "
                "plot %7.1f MB/s (%.2fx, %llu pairs)\n",
                kind, mb, m, f, f / m, value, p, p / m, static_cast<unsigned long long>(pairs));
}

} // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    int runs = 3;
    qint64 mib = 1024;
    QString dir = "/dev/shm";
    for (int i = 1; i + 1 < argc; i += 2) {
        const QByteArray a = argv[i];
        if (a == "--runs") {
            runs = std::max(1, std::atoi(argv[i + 1]));
        } else if (a == "--mib") {
            mib = std::max(1, std::atoi(argv[i + 1]));
        } else if (a == "--dir") {
            dir = QString::fromLocal8Bit(argv[i + 1]);
        }
    }
    if (const QString e = files::CheckCompanionLibraries(); !e.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(e));
        return 1;
    }
    const qint64 total = mib << 20;
    const QByteArray text = RealText(32 << 20);
    std::printf("corpus: %lld bytes of real text; files of %lld MiB in %s; medians of %d runs\n",
                static_cast<long long>(text.size()), static_cast<long long>(mib), qPrintable(dir),
                runs);
    const QString file = dir + "/vorlix-bench-1";
    for (const auto &[kind, piece] :
         {std::pair{"text", text}, std::pair{"encrypted", Encrypted(text, dir)}}) {
        if (piece.isEmpty() || !WriteRepeated(file, piece, total)) {
            std::fprintf(stderr, "cannot make the %s file\n", kind);
            return 1;
        }
        Measure(kind, file, runs);
        QFile::remove(file);
    }
    return 0;
}
