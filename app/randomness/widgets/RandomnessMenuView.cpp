// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - picRandomnessReport: the menu beside the main screen's
// "Randomness report" button.
#include "RandomnessMenuView.h"

#include "FormCommon.h"
#include "GraphicWindow.h"
#include "MainWindow.h"
#include "RunnerWindows.h"
#include "SetReport.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace vorlix::randomness {

// Ties the randomness menu to the main window. WindowEnvironment supplies the callbacks that show
// status text, open the modal graphic or start a set report, and the view turns button clicks and
// keys into calls on RandomnessMenu. The menu object holds the open or closed state, and its
// changed callback leads back to Sync, which shows, places or hides the frame to match. The
// callbacks hold references, so window, model and runs must outlive the environment.
RandomnessEnvironment WindowEnvironment(setup::MainWindow &window, setup::MainScreen &model,
                                        runner::RunnerWindows &runs,
                                        setup::RandomnessOf randomness) {
    RandomnessEnvironment env;
    env.randomness = randomness;
    env.showStatus = [&window](const QString &text) { window.ShowStatusLabel(text); };
    env.showGraphic = [&window](const GraphicSetup &setup) {
        GraphicWindow graphic(setup, &window); // centred over the main window
        ui::ShowModal(graphic);
    };
    runner::ReportRun &run = runs.report();
    // This is installed on the report run itself, not in env, so it stays in force after the
    // function returns. The subfolder setting is read through model at the time of listing, while
    // randomness is copied now.
    run.services.listRandomness = [&run, &model, randomness](const QString &folder,
                                                             const QString &spec) {
        ListRandomness(run, model.setup.blnSubdirectories, folder, spec, randomness);
    };
    env.showSetReport = [&runs](const QString &folder, const QString &spec,
                                const QString &caption) {
        runs.RandomnessReport(folder, spec, caption);
    };
    return env;
}

RandomnessMenuView::RandomnessMenuView(setup::MainWindow &window, RandomnessMenu &menu)
    : QFrame(&window), window_(window), menu_(menu) {
    setObjectName("picRandomnessReport");
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    auto *v = new QVBoxLayout(this);
    auto button = [&](const QString &text, const char *name, std::function<void()> act) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, std::move(act));
        v->addWidget(b);
        return b;
    };
    // Elements 2 and 3 of the main screen's cmdSpecifyFiles.
    input_ = button(tr("&Input file(s)"), "cmdSpecifyFiles_2", [this] { Choose(operation::kInput); });
    output_ = button(tr("&Output file(s)"), "cmdSpecifyFiles_3", [this] { Choose(operation::kOutput); });
    notNow_ = button(tr("&Not now"), "cmdNoRandomnessReport", [this] { menu_.NotNow(); });
    ui::PrepareForm(this);
    hide();
    // Connected last, because Sync uses the buttons made above. It captures this, so the view must
    // still exist whenever the menu reports a change.
    menu_.changed = [this] { Sync(); };
}

void RandomnessMenuView::Open() {
    menu_.Open();
    if (isVisible()) {
        (input_->isEnabled() ? input_ : output_)->setFocus();
    }
}

void RandomnessMenuView::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Escape) {
        // Returning without the base class keeps the key event accepted, so Escape does not travel
        // on to the parent window.
        menu_.NotNow(); // as "Not now"
        return;
    }
    if (ui::PressAccessKey(this, event)) {
        return; // a letter in the open menu: its access key
    }
    QFrame::keyPressEvent(event);
}

void RandomnessMenuView::Choose(int side) {
    menu_.Report(side);
}

void RandomnessMenuView::Sync() {
    input_->setEnabled(menu_.inputEnabled());
    output_->setEnabled(menu_.outputEnabled());
    QWidget *button = window_.findChild<QWidget *>("cmdRandomnessReport");
    if (menu_.isOpen()) {
        // Beside the button, 100 twips to its right.
        adjustSize();
        const QPoint at = button->mapTo(&window_, QPoint(button->width(), 0));
        move(at.x() + ui::TwipsToPixels(100), at.y());
        raise();
        show();
        window_.Refresh();
    } else {
        // Visibility must be read before hide(). If the button is still disabled, the flag stays
        // set and a later Sync gives the focus back.
        returnFocus_ = returnFocus_ || isVisible();
        hide();
        window_.Refresh();
        if (returnFocus_ && button->isEnabled()) {
            button->setFocus(); // once the main screen takes input again
            returnFocus_ = false;
        }
    }
}

} // namespace vorlix::randomness
