// Vorlix - the adapter on Qt Widgets: real message boxes and folder dialogs.
#pragma once

#include "UiCommon.h"

class QWidget;

namespace vorlix::ui {

class WidgetsUi final : public Ui {
public:
    explicit WidgetsUi(QWidget *owner = nullptr) : owner_(owner) {}
    void setOwner(QWidget *owner) { owner_ = owner; }

    Answer messageBox(const MessageBoxRequest &request) override;
    QString browseForFolder(const QString &title, const QString &startFolder) override;
    // Shown through ShowModal, so that tests can act on the real dialog.
    QString fileDialog(const FileDialogRequest &request) override;
    void setClipboardText(const QString &text) override;
    void beep() override;
    double secondsSinceMidnight() override;

private:
    QWidget *owner_;
};

} // namespace vorlix::ui
