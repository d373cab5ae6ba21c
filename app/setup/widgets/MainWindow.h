// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - frmMain, the main screen: a thin view over MainScreen.
#pragma once

#include "FormCommon.h"
#include "MainScreen.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QWidget>

#include <functional>
#include <map>

class QFrame;
class QLabel;
class QMimeData;

namespace vorlix::setup {

// A main-screen button: it acts when released by any mouse button but the
// right one, or from the keyboard (Space, its access key); the right button
// opens the help at the button's heading. The pointer over it gives it the
// focus.
class MainButton : public QPushButton {
public:
    MainButton(const QString &caption, const char *name, int helpHeading, QWidget *parent);
    // fromMouse: a mouse release, which the main screen ignores for a moment
    // after a file dialog closed.
    std::function<void(bool fromMouse)> act;
    std::function<void(int heading)> help;
    int helpHeading;

protected:
    bool event(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
};

class MainWindow : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    struct Services {
        std::function<void(int heading)> openHelp;
        std::function<void()> quit; // erase the key, release the engine, end
        // A choice of the key menu (0 type with display, 1 without display,
        // 2 keyfile, 3 random key, 4 erase, 5 cancel) done; returns the new
        // caption of lblKeyFrom given the one saved when the menu opened.
        // typedAhead: what was typed into the open menu, the start of a
        // typed key.
        std::function<QString(int choice, const QString &savedCaption,
                              const QString &typedAhead)>
            keyChoice;
        // "Do it!", "Report screen" and "Randomness report"; a button whose
        // service is missing is shown disabled.
        std::function<void()> doIt{}, reportScreen{}, randomnessReport{};
        // An operation is in progress: nothing but Help and Quit may act, and
        // Quit waits for the file in the engine (stopForQuit says so).
        std::function<bool()> busy{};
        std::function<void()> stopForQuit{};
        // A second Quit while a run works: the file in work is abandoned.
        std::function<void()> abandon{};
    };

    MainWindow(MainScreen &model, Services services, const QString &caption);
    ~MainWindow() override;

    // Rewrites every label from the model.
    void Refresh();

    // lblPerformingReliabilityTest: shows text at once; empty hides it.
    void ShowStatusLabel(const QString &text);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    // Local files and folders dropped on the window become the input.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    MainButton *Button(const QString &caption, const char *name, int heading,
                       std::function<void()> handler, bool quit = false);
    ui::ElidedLabel *Label(const char *name, Qt::TextElideMode mode = Qt::ElideRight);
    void AfterMenuChoice();
    // The host paths of a drop the window takes now; empty when it takes none.
    QStringList DroppedPaths(const QMimeData *mime) const;

    MainScreen &model_;
    Services services_;
    int lastHeading_ = 0;
    bool quitting_ = false;
    bool fitted_ = false;
    bool quitAfterRun_ = false;
    std::map<QString, ui::ElidedLabel *> labels_;
    std::map<const ui::ElidedLabel *, const MainButton *> valueOf_; // value label -> its row
    void OpenKeyMenu();
    void KeyMenuChoice(int choice, const QString &typedAhead = QString());

    QFrame *fraMenu_, *fraSetup_, *picSaveSetup_, *picKeyFrom_;
    QString savedKeyCaption_;
    MainButton *cmdKeyFrom_, *cmdSetup_;
    QLabel *lblPerformingReliabilityTest_ = nullptr;
};

} // namespace vorlix::setup
