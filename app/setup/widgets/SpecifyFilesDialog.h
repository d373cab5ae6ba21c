// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the windows "Specify input files" and "Specify output files".
#pragma once

#include "SpecDialogs.h"

#include <QCoreApplication>
#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;

namespace vorlix::setup {

class SpecifyFilesDialog : public QDialog {
    Q_DECLARE_TR_FUNCTIONS(SpecifyFilesDialog)

public:
    // side 0: frmSpecifyInputFiles; side 1: frmSpecifyOutputFiles.
    SpecifyFilesDialog(int side, QWidget *parent = nullptr);

    // Activation: captions for the function, the folder's files listed.
    void Activate(const QString &folder, int numFiles, bool encrypting);

    bool blnAccept = false;
    // The accepted choice (text normalised), after the dialog closed.
    std::optional<SpecChoice> Choice() const;

    void AcceptClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    SpecChoice Current() const;
    void Select(QRadioButton *option, QLineEdit *box);

    int side_;
    SpecChoice accepted_;
    QRadioButton *optSingleFile_, *optNewFile_ = nullptr, *optAllFiles_ = nullptr, *optExtension_,
                                  *optMultipleFiles_;
    QListWidget *file_;
    QLineEdit *txbNewFile_ = nullptr, *txbExtension_, *txbFilespec_;
    QLabel *lblExtension_, *lblFilespec_, *lblSingleFile_ = nullptr;
};

} // namespace vorlix::setup
