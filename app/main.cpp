// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the program: start-up, main screen, quit.
#include "CompanionLibraries.h"
#include "EngineBinding.h"
#include "StopSignals.h"
#include "Folders.h"
#include "FormCommon.h"
#include "HelpWindow.h"
#include "KeyDialogs.h"
#include "KeyState.h"
#include "MainWindow.h"
#include "RandomnessMemo.h"
#include "RandomnessMenuView.h"
#include "ReliabilityDialog.h"
#include "ReliabilityTest.h"
#include "RunnerWindows.h"
#include "SpecifyFilesDialog.h"
#include "StartArguments.h"
#include "WidgetsUi.h"

#include <QApplication>

#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QTimer>
#include <memory>

#include <cstdio>

using namespace vorlix;

namespace {

QStringList Arguments(int argc, char **argv) {
    QStringList list;
    for (int i = 1; i < argc; ++i) {
        list.append(QString::fromLocal8Bit(argv[i]));
    }
    return list;
}

// Standard output for --help and --version: 0, or 1 when it cannot be written.
int Print(const QString &text) {
    const QByteArray bytes = text.toLocal8Bit();
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) ==
                             size_t(bytes.size()) &&
                         std::fflush(stdout) == 0;
    if (!written) {
        std::fputs("vorlix: cannot write to standard output\n", stderr);
        return 1;
    }
    return 0;
}

// The numbered program texts shown to the user, as translations know them
// (the program text file holds them in English).
[[maybe_unused]] const char *const kProgramTexts[] = {
    QT_TRANSLATE_NOOP("ProgramTexts", "Reliability test running"),
    QT_TRANSLATE_NOOP("ProgramTexts", "Key:"),
    QT_TRANSLATE_NOOP("ProgramTexts", "(not specified)"),
};

QString Translated(const QString &programText) {
    return QCoreApplication::translate("ProgramTexts", programText.toUtf8().constData());
}

int Fatal(const QString &text) {
    ui::MsgBox(text, QCoreApplication::translate("Main", "Fatal error"), ui::Buttons::Ok, ui::Answer::Ok,
               ui::Icon::Critical);
    return 1;
}

} // namespace

int main(int argc, char **argv) {
    // Version: major, ".", minor, then the digit 1 (1.0 gives 1.01).
    const QString version =
        QStringLiteral("%1.%2").arg(VORLIX_VERSION_MAJOR).arg(VORLIX_VERSION_MINOR) +
        QLatin1Char('1');
    const auto refuse = [](const setup::StartArguments &start) {
        std::fprintf(stderr, "vorlix: %s\nTry 'vorlix --help'.\n",
                     start.error.toLocal8Bit().constData());
        return setup::kStartRefused;
    };
    // Help, version and a command line not understood answer before there
    // is any window system to need.
    const setup::StartArguments first = setup::ParseStartArguments(Arguments(argc, argv));
    switch (first.action) {
    case setup::StartArguments::Action::Help:
        return Print(setup::StartHelpText());
    case setup::StartArguments::Action::Version:
        return Print(QStringLiteral("vorlix ") + version + QLatin1Char('\n'));
    case setup::StartArguments::Action::Error:
        if (!first.windowSystemOptions) {
            return refuse(first);
        }
        break;
    case setup::StartArguments::Action::Start:
        break;
    }
    // The process will hold a key: no core dumps, key pages not swapped.
    if (const QString failed = keys::ProtectKeyMemory(); !failed.isEmpty()) {
        std::fprintf(stderr, "vorlix: %s\n", failed.toLocal8Bit().constData());
    }
    operation::InstallStopSignals("vorlix");
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(help);
    QApplication::setApplicationVersion(version);
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vorlix.Vorlix"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.vorlix.Vorlix.png")));
    // Qt's own texts (its dialogs, its buttons) and the program's in the
    // user's language; English where there is no translation.
    QTranslator qtTexts, programTexts;
    if (qtTexts.load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }
    if (programTexts.load(QLocale(), QStringLiteral("vorlix"), QStringLiteral("_"),
                          files::ProgramFolder() + QStringLiteral("/translations"))) {
        QApplication::installTranslator(&programTexts);
    }
    // The window system's options are gone from argv now.
    const setup::StartArguments start = setup::ParseStartArguments(Arguments(argc, argv));
    if (start.action == setup::StartArguments::Action::Error) {
        return refuse(start);
    }
    ui::WidgetsUi widgetsUi;
    ui::setCurrent(&widgetsUi);
    // File dialogs open where the user last was, also after a restart.
    ui::SetDialogFolderStore(ui::StateFolder() + QStringLiteral("/dialog-folders"));

    // Everything the program binds by name must be there before it starts.
    if (const QString e = files::CheckCompanionLibraries(); !e.isEmpty()) {
        return Fatal(e);
    }
    if (const QString e = operation::LoadEngine(); !e.isEmpty()) {
        return Fatal(e);
    }
    const QString texts = files::ProgramFolder() + QStringLiteral("/vorlix.dat");
    if (const int32_t n = files::LoadProgramTexts(texts); n <= 0) {
        return Fatal(files::ProgramTextLoadError(n, texts));
    }
    const QString caption = files::ProgramText(2, false) + QLatin1Char(' ') + version;

    setup::HelpWindow help;
    setup::MainScreen::Environment env;
    env.version = version;
    env.notSpecified = Translated(files::ProgramText(7, false));
    env.nextRunSetupPath =
        files::AppDataFilePath(QStringLiteral("vorlix.opn"), files::ProgramText(310, false));
    // Each file is measured once while it stays unchanged.
    randomness::RandomnessMemo memo(
        [](const QString &path, int32_t min) { return files::Fr(path, min); });
    env.randomness = [&memo](const QString &path, int32_t min) { return memo(path, min); };
    QWidget *owner = nullptr;
    env.specDialog = [&owner](const setup::SpecDialogRequest &r) {
        // Centred over the main screen, inside its screen (ui::ShowModal).
        setup::SpecifyFilesDialog dialog(r.side, owner);
        dialog.Activate(r.folder, r.numFiles, r.encrypting);
        ui::ShowModal(dialog);
        return dialog.Choice();
    };
    env.eraseKey = [] { keys::ForgetKey(); };
    setup::MainScreen model(env);
    model.InitialiseSetup();

    setup::MainWindow::Services services;
    services.openHelp = [&help](int heading) { help.OpenAt(heading); };
    services.quit = [&] {
        operation::ForgetKeyAndReleaseEngine();
        help.close();
        QApplication::quit();
    };
    services.keyChoice = [&](int choice, const QString &saved, const QString &typed) {
        keys::KeyMenuEnvironment k;
        k.typedAhead = typed;
        k.encrypting = model.setup.blnEncrypt;
        k.keyLabel = Translated(files::ProgramText(6, true));
        k.noKey = env.notSpecified;
        k.parent = owner;
        k.keyIsText = [](const uint8_t *b, int32_t n) { return operation::KeyIsText(b, n); };
        k.randomness = [](const uint8_t *b, int32_t n) { return files::RandomnessMeasure(b, n); };
        return keys::ApplyKeyChoice(keys::KeyChoice(choice), saved, k);
    };
    std::unique_ptr<runner::RunnerWindows> runs;
    services.doIt = [&runs] { runs->DoIt(); };
    services.reportScreen = [&runs] { runs->ReportScreen(); };
    services.busy = [&runs] { return runs && runs->Busy(); };
    services.stopForQuit = [&runs] { runs->StopForQuit(); };
    services.abandon = [] { operation::AbandonFileInWork(); };
    std::unique_ptr<randomness::RandomnessMenu> randomnessMenu;
    randomness::RandomnessMenuView *randomnessMenuView = nullptr; // the window owns it
    services.randomnessReport = [&randomnessMenuView] { randomnessMenuView->Open(); };
    setup::MainWindow window(model, services, caption);
    runs = std::make_unique<runner::RunnerWindows>(model, &window, widgetsUi,
                                                   [&window] { window.Refresh(); });
    owner = &window;
    randomnessMenu = std::make_unique<randomness::RandomnessMenu>(
        model, randomness::WindowEnvironment(window, model, *runs, env.randomness));
    randomnessMenuView = new randomness::RandomnessMenuView(window, *randomnessMenu);
    const std::unique_ptr<reltest::ReliabilityTest> reliabilityTest =
        reltest::ConnectReliabilityTest(*runs, window, model, Translated(files::ProgramText(5, false)));
    widgetsUi.setOwner(&window);
    if (!operation::AllocateBuffers()) {
        return Fatal(QCoreApplication::translate("Main", "Attempt to allocate buffers was unsuccessful!"));
    }
    model.FinishStartup();
    window.Refresh();
    window.show();
    window.findChild<QWidget *>(QStringLiteral("cmdFunction"))->setFocus();
    // What the program was started with (a desktop's "Open with", a file
    // manager's action): applied once the window is up, so that an error box
    // has it as its owner.
    QTimer::singleShot(0, &window, [&] {
        model.ApplyStartArguments(start);
        window.Refresh();
    });
    // SIGINT, SIGTERM and SIGHUP quit as the Quit button does: after the
    // file in work (a second one abandons it, StopSignals.h).
    QTimer signalWatch;
    QObject::connect(&signalWatch, &QTimer::timeout, &window, [&] {
        if (operation::StopSignalled()) {
            signalWatch.stop();
            window.close();
        }
    });
    signalWatch.start(100);
    return app.exec();
}
