// Vorlix - the help window: the user manual, opened at a numbered heading.
#pragma once

#include <QTextBrowser>

namespace vorlix::setup {

class HelpWindow : public QTextBrowser {
public:
    explicit HelpWindow(QWidget *parent = nullptr);
    // Shows the manual with heading n (0 to 14) at the top.
    void OpenAt(int heading);
};

} // namespace vorlix::setup
