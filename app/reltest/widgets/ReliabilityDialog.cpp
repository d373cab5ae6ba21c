// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - frmReliabilityTest.
#include "ReliabilityDialog.h"

#include "EngineBinding.h"
#include "FormCommon.h"
#include "MainScreen.h"
#include "MainWindow.h"
#include "ReliabilityTest.h"
#include "ReportRun.h"
#include "RunnerWindows.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace vorlix::reltest {

namespace {

// What was last typed in the count box; "1" when the program starts.
QString &LastCount() {
    // Outlives every dialog, and the reference lets callers both read and replace it, so the next
    // dialog opens with the count used last.
    static QString count = QStringLiteral("1");
    return count;
}

// The parent owns the label. Plain text is forced because a label would otherwise guess the format
// and could treat some texts as markup.
QLabel *Label(QWidget *parent, const char *name, const QString &text) {
    auto *l = new QLabel(text, parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setWordWrap(true);
    return l;
}

} // namespace

// Only builds the form and connects it. The shared flags are left alone until the dialog is shown,
// and the answer is handed back through them, not through a result of the dialog.
ReliabilityDialog::ReliabilityDialog(bool inPlace, QWidget *parent) : QDialog(parent) {
    setObjectName("frmReliabilityTest");
    setWindowTitle(tr("Reliability test"));
    auto *v = new QVBoxLayout(this);
    for (QLabel *l : {Label(this, "lblIntro", IntroText()),
                      Label(this, "lblExplanation1", ExplanationText(inPlace)),
                      Label(this, "lblExplanation2", KeysText())}) {
        // With the width fixed, the wrapped text alone decides how tall each label becomes.
        l->setFixedWidth(ui::TwipsToPixels(6600));
        v->addWidget(l);
    }
    // Both radio buttons have the same parent, so Qt lets only one of them be checked at a time.
    optPerformTest = new QRadioButton(tr("&Yes, perform the test."), this);
    optPerformTest->setObjectName("optPerformTest");
    optNo = new QRadioButton(tr("&No, just encrypt as specified."), this);
    optNo->setObjectName("optNo");
    v->addWidget(optPerformTest);
    auto *count = new QHBoxLayout;
    count->setContentsMargins(ui::TwipsToPixels(300), 0, 0, 0);
    lblMultipleTimes_ =
        Label(this, "lblMultipleTimes", tr("Number of times to perform the test: "));
    lblMultipleTimes_->setWordWrap(false);
    txbNumTests = new QLineEdit(LastCount(), this);
    txbNumTests->setObjectName("txbNumTests");
    lblMultipleTimes_->setBuddy(txbNumTests); // its name for screen readers
    // Digits only, also when pasted; copy, cut and paste work as usual.
    txbNumTests->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), this));
    txbNumTests->setFixedWidth(ui::TwipsToPixels(900));
    connect(txbNumTests, &QLineEdit::returnPressed, this, [this] { Continue(); });
    // Sent only for changes made by the user. The note is created further down, which is fine
    // because the member is read when the signal arrives.
    connect(txbNumTests, &QLineEdit::textEdited, this, [this] { lblNumTestsNote_->hide(); });
    count->addWidget(lblMultipleTimes_);
    count->addWidget(txbNumTests);
    count->addStretch(1);
    v->addLayout(count);
    lblNumTestsNote_ = Label(this, "lblNumTestsNote", QString());
    lblNumTestsNote_->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblNumTestsNote_->hide();
    v->addWidget(lblNumTestsNote_);
    v->addWidget(optNo);
    // The clicked signal comes from the user and not from setChecked, which is why showEvent has
    // to call OptionChosen itself.
    connect(optPerformTest, &QRadioButton::clicked, this, [this] { OptionChosen(); });
    connect(optNo, &QRadioButton::clicked, this, [this] { OptionChosen(); });

    auto *buttons = new QHBoxLayout;
    cmdContinue_ = new QPushButton(tr("C&ontinue"), this);
    cmdContinue_->setObjectName("cmdContinue");
    cmdContinue_->setDefault(true);
    auto *cancel = new QPushButton(tr("&Cancel"), this);
    cancel->setObjectName("cmdCancel");
    // Keeps Cancel from becoming the default button when it has the focus, so Continue stays the
    // default.
    cancel->setAutoDefault(false);
    connect(cmdContinue_, &QPushButton::clicked, this, [this] { Continue(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    buttons->addStretch(1);
    buttons->addWidget(cmdContinue_);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    ui::PrepareForm(this);
}

void ReliabilityDialog::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    operation::ReliabilityFlags &flags = operation::TheReliabilityTest();
    // Starts from "cancelled", so the flags say that nothing is to run unless Continue gets to its
    // end.
    flags.blnCancel = true;
    flags.blnPerformingReliabilityTest = false;
    optPerformTest->setChecked(true);
    OptionChosen();
    txbNumTests->setCursorPosition(int(txbNumTests->text().size()));
}

void ReliabilityDialog::OptionChosen() {
    const bool perform = optPerformTest->isChecked();
    lblMultipleTimes_->setVisible(perform);
    txbNumTests->setVisible(perform);
    if (!perform) {
        lblNumTestsNote_->hide();
    }
    // Done after either choice, so the keyboard can confirm it at once.
    cmdContinue_->setFocus();
}

// Checks the count before it touches any flag. If the count is refused the dialog stays open with
// the flags still at "cancelled"; with "No" the count is neither checked nor passed on.
void ReliabilityDialog::Continue() {
    operation::ReliabilityFlags &flags = operation::TheReliabilityTest();
    const bool perform = optPerformTest->isChecked();
    if (perform) {
        QString problem;
        const std::optional<int> n = ParseRunCount(txbNumTests->text(), problem);
        if (!n) {
            lblNumTestsNote_->setText(problem);
            lblNumTestsNote_->show();
            txbNumTests->setFocus();
            // Selects the refused text, so that the next digit typed replaces it.
            txbNumTests->selectAll();
            return;
        }
        flags.intNumReliabilityTests = *n;
    }
    // Kept with "No" too, but not after a refused count or a cancel, as neither gets here.
    LastCount() = txbNumTests->text();
    flags.blnCancel = false;
    flags.blnPerformingReliabilityTest = perform;
    accept();
}

// The Cancel button, the Escape key and closing the window all end here, so each of them leaves
// the same flags behind.
void ReliabilityDialog::reject() {
    operation::ReliabilityFlags &flags = operation::TheReliabilityTest();
    flags.blnCancel = true;
    flags.blnPerformingReliabilityTest = false;
    QDialog::reject();
}

// Returns once the user has decided. The caller finds the answer in the shared reliability flags.
void OfferReliabilityTest(bool inPlace, QWidget *parent) {
    ReliabilityDialog dialog(inPlace, parent); // centred over the main screen
    ui::ShowModal(dialog);
}

// Joins the test to the windows. The callbacks keep plain references and a bare pointer to the
// test, so the caller must keep the returned object, the window and the model alive for as long as
// the runner may call them.
std::unique_ptr<ReliabilityTest> ConnectReliabilityTest(runner::RunnerWindows &runs,
                                                        setup::MainWindow &window,
                                                        setup::MainScreen &model,
                                                        const QString &performingText) {
    ReliabilityEnvironment env;
    env.main = &model;
    env.report = &runs.report();
    env.operation = &runs.environment;
    env.performingText = performingText;
    env.showStatus = [&window](const QString &text) { window.ShowStatusLabel(text); };
    env.refreshMain = [&window] { window.Refresh(); };
    env.keyIsText = [](const uint8_t *key, int32_t count) { return operation::KeyIsText(key, count); };
    auto test = std::make_unique<ReliabilityTest>(env);
    // Reads the in-place choice at the moment of the offer, so the explanation fits the setup as
    // it then stands.
    runs.environment.offerReliabilityTest = [&window, &model] {
        OfferReliabilityTest(model.setup.blnOutputFilesSame, &window);
    };
    runs.environment.runReliabilityTest = [t = test.get()] { t->Run(); };
    // The model is put back first and the window redrawn from it afterwards; the other way round,
    // the old values would stay on the screen.
    runs.report().services.restoreSetup = [&window, &model] {
        model.RestoreSetup();
        window.Refresh();
    };
    return test;
}

} // namespace vorlix::reltest
