// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli as a front end of the operation core: every report
// line goes out as soon as it is complete (with --format csv, one row per
// file), the questions get the fixed answers of the options, and each file
// that fails is named on standard error as "vorlix-cli: FILE: reason".
#pragma once

#include "OperationCore.h"
#include "Output.h"
#include "Session.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace vorlix::cli {

// The header row of --format csv for encrypt, decrypt and check.
QStringList OperationCsvHeader();

class ReportEvents final : public operation::OperationEvents {
public:
    enum class Function { Encrypt, Decrypt, Check };
    ReportEvents(Session &session, Function function);

    // The input specification of the operation about to run, as its folder
    // lines hold it.
    void setSpec(const QString &spec) { spec_ = spec; }

    // A file named on the command line that never reaches the core (missing,
    // a link, a name the program cannot use): its line, counted as listed
    // and failed. hostPath as given, made absolute.
    void unhandled(const QString &hostPath, int code);

    void folderStarted(const QString &header) override;
    void fileStarted(const operation::FileStart &file) override;
    void working(bool on) override;
    void progress(int64_t fileDone, int64_t total) override;
    void fileFinished(const operation::FileResult &r) override;
    void note(const QString &line, bool failure) override;
    void folderFinished(const QStringList &, const QStringList &) override;
    bool ask(operation::Question q, const QString &shownPath) override;
    bool stopRequested() override;

    int64_t listed = 0, done = 0, bytes = 0, failures = 0, leftAlone = 0;

private:
    bool csv() const;
    void showProgress();
    void row(const QString &name, const QString &size, const QString &code,
             const QString &outputName, const QString &outputSize, const QString &folder,
             const QString &text);

    Session &session_;
    Function function_;
    bool encrypting_;
    QString folder_, name_, pending_, spec_;
    int64_t length_ = 0;
    bool sized_ = false;
    Progress progress_;
};

} // namespace vorlix::cli
