// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the help window: the user manual, opened at a numbered heading.
#pragma once

#include <QCoreApplication>
#include <QWidget>

class QTextBrowser;

namespace vorlix::setup {

// Closes with its Close button, Escape or Ctrl+W.
class HelpWindow : public QWidget {
    Q_DECLARE_TR_FUNCTIONS(HelpWindow)

public:
    explicit HelpWindow(QWidget *parent = nullptr);
    // Shows the manual with heading n (0 to 14) at the top.
    void OpenAt(int heading);
    QTextBrowser *browser() const { return browser_; }

private:
    QTextBrowser *browser_;
    bool fitted_ = false;
};

} // namespace vorlix::setup
