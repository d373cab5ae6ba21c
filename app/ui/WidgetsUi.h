// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the adapter on Qt Widgets: real message boxes and folder dialogs.
#pragma once

#include "UiCommon.h"

#include <functional>
#include <map>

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
    Answer form(const MessageBoxRequest &request, bool *checked) override;
    double monotonicSeconds() override { return MonotonicSeconds(); }
    QDateTime now() override { return QDateTime::currentDateTime(); }
    // On the session bus (DesktopNotification.h).
    void notify(const QString &title, const QString &text) override;

    // How one of the program's own forms is shown; a form without a handler
    // is shown as a standard message box.
    using FormHandler = std::function<Answer(const MessageBoxRequest &, bool *checked)>;
    void setFormHandler(const QString &form, FormHandler handler) { forms_[form] = std::move(handler); }

private:
    QWidget *owner_;
    std::map<QString, FormHandler> forms_;
};

} // namespace vorlix::ui
