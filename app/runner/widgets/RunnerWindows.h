// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the runner's windows: frmReport (not modal), the confirmation,
// the antivirus question and the purge advice (modal), and the glue that
// runs "Do it!" and "Report screen" from the main screen.
#pragma once

#include "DoIt.h"
#include "Preflight.h"
#include "ReportRun.h"
#include "UiCommon.h"

#include <QCoreApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vorlix::ui {
class WidgetsUi;
}

namespace vorlix::runner {

// frmReport: a view of a ReportRun.
class ReportWindow : public QWidget, public ReportObserver {
    Q_DECLARE_TR_FUNCTIONS(ReportWindow)

public:
    ReportWindow(ReportRun &run, QWidget *mainWindow);
    ~ReportWindow() override;

    void reportReset() override;
    void reportAppended(const QString &text, bool scroll) override;
    void reportCut(const QString &removed) override;
    void stateChanged() override;
    void progressChanged() override;
    void showWindow() override;
    void raiseWindow() override;
    void hideWindow() override;
    void caretToEnd() override;
    void caretToStart() override;
    QString selectedText() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PlaceOverMain();
    // While a run goes on, the window draws at most once a frame: text is
    // gathered and put into the box, and the buttons and bars follow the
    // run's state, when the frame's timer fires (and at once whenever the
    // box is read or shown, and once the run is over).
    void ScheduleFrame();
    void Frame();
    void FlushText();
    void ShowState();
    void ShowProgress();
    ReportRun &run_;
    QWidget *main_;
    QString pending_;
    bool scrollPending_ = false, progressDirty_ = false;
    QTimer frame_;
    // What the buttons show: a change of it is shown at once, the rest
    // (the bars, the file's name) with the next frame.
    ReportButtons shownButtons_;
    QString shownCaption_;
    bool shownProgressRow_ = false;
    bool stateShown_ = false;
    QPlainTextEdit *txbText_;
    QPushButton *cmdStop_, *cmdPauseContinue_, *cmdClose_, *cmdCopyToClipboard_;
    QLabel *lblPausedDone_, *lblProgress_;
    QProgressBar *fileBar_, *runBar_;
    QWidget *progressRow_;
    QTimer clock_;
    int shownTextHeight_ = 0;
};

// frmConfirmOperation.
class ConfirmOperationDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(ConfirmOperationDialog)

public:
    ConfirmOperationDialog(const QString &description, const QString &question,
                           QWidget *mainWindow);
    bool blnDoIt = false;
};

// frmAntiVirusQuery: Yes, No or Don't know.
class AntiVirusQueryDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(AntiVirusQueryDialog)

public:
    AntiVirusQueryDialog(const QString &question, QWidget *parent);
    ui::Answer answer = ui::Answer::DontKnow;
};

// frmPurgeWarning.
class PurgeWarningDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(PurgeWarningDialog)

public:
    PurgeWarningDialog(const QString &message, const QString &checkCaption, bool checked,
                       QWidget *parent);
    QCheckBox *chkDontShowAgain;
};

// Everything a run needs on the screen, made once for the program's life.
class RunnerWindows {
public:
    // refreshMain redraws the main screen (its buttons are locked while a run
    // is in progress).
    RunnerWindows(setup::MainScreen &model, QWidget *mainWindow, ui::WidgetsUi &widgetsUi,
                  std::function<void()> refreshMain);
    ~RunnerWindows();

    void DoIt();
    void ReportScreen();
    // A randomness report of a set of files in the report window, run as
    // an operation is (the main screen locked until it ends).
    void RandomnessReport(const QString &folder, const QString &spec, const QString &caption);
    // An operation (its checks, dialogs and files) is in progress.
    bool Busy() const { return busy_; }
    // Quit was asked for during a run: the run stops after the file in the
    // engine, and the status says so.
    void StopForQuit();

    ReportRun &report() { return run_; }
    ReportWindow &window() { return *window_; }
    setup::OperationEnvironment environment;
    // A window of the program has the keyboard focus (tests replace it).
    std::function<bool()> windowActive;
    // A run longer than this that ends while no window of the program is
    // active is told by a desktop notification.
    static constexpr double kNotifyAfterSeconds = 5.0;

private:
    // Around one run: the notification at its end.
    void Ran(double startSeconds, int64_t runsBefore);
    ReportRun run_;
    QWidget *main_;
    // A child of the main window; whichever of the two goes first, the
    // report window never outlives the run it shows.
    QPointer<ReportWindow> window_;
    std::function<void()> refreshMain_;
    bool busy_ = false;
};

} // namespace vorlix::runner
