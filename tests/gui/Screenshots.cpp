// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - screenshots of the main windows for the README:
//   vorlix_screenshots OUTPUT-FOLDER   (under Xvfb: scripts/screenshots.sh)
#include "CompanionLibraries.h"
#include "DrivePaths.h"
#include "EngineBinding.h"
#include "FileSpec.h"
#include "FormCommon.h"
#include "GraphicWindow.h"
#include "HelpWindow.h"
#include "KeyDialogs.h"
#include "KeyState.h"
#include "MainWindow.h"
#include "RandomnessMenuView.h"
#include "ReliabilityDialog.h"
#include "ReliabilityTest.h"
#include "RunnerWindows.h"
#include "SetReport.h"
#include "Preflight.h"
#include "Purge.h"
#include "WidgetsUi.h"
#include "SpecifyFilesDialog.h"
#include "UiCommon.h"
#include "vorlixcore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

using namespace vorlix;
using namespace vorlix::setup;

namespace {

// Shows a widget and writes its picture to the folder. The widget stays visible afterwards; a
// caller that goes on using it hides it itself.
void Save(QWidget &w, const QString &folder, const QString &name) {
    w.show();
    // Handling the first round of events can post new ones, such as layout and paint requests,
    // which the second round takes in before the picture is made.
    QApplication::processEvents();
    QApplication::processEvents();
    w.grab().save(folder + QLatin1Char('/') + name);
}

// frmGraphic for a file (drive form), plotted; saved in both views.
void SavePlot(const QString &path, const QString &folder, const QString &name) {
    const double r = files::Fr(path, 256);
    // The path comes in drive form, which QFile cannot open, so it is turned into the host's form
    // here.
    QFile f(files::ToHost(path).value_or(QString()));
    randomness::GraphicSetup g;
    // Rounded down to an even number of bytes: 1,001 would become 1,000. The file size shown in
    // the window is this rounded one.
    g.length = f.size() - f.size() % 2;
    g.caption = "Input file: " + files::FileNameOf(path, false);
    g.filesize = "Filesize = " + randomness::GroupedNumber(g.length) + " bytes";
    g.randomness = "Randomness = " + randomness::ValueText(r);
    g.path = path;
    randomness::GraphicWindow w(g);
    w.show();
    // The plot is drawn by the window's own button, as for a user. The second picture then only
    // switches the shading on in the same window.
    w.findChild<QPushButton *>("cmdDisplay")->click();
    Save(w, folder, name + ".png");
    w.findChild<QCheckBox *>("chkShaded")->setChecked(true);
    Save(w, folder, name + "-shaded.png");
}

// Encrypts plain into encrypted with the engine under a fixed key.
void Encrypt(const QString &plain, const QString &encrypted) {
    uint8_t key[64];
    for (int i = 0; i < 64; ++i) {
        // Gives 33, 70, 107, 54 and so on, always within 33 to 122. As 37 and 90 have no common
        // factor, the 64 bytes all differ, and being the same at each call they give the same key
        // every time.
        key[i] = uint8_t(33 + (i * 37) % 90);
    }
    // The engine is used in a fixed order: take the buffers, set the key and the file's size,
    // encrypt, give the buffers back. Here 1 means success, while encrypt_file() reports success
    // with 0.
    if (allocate_buffers() == 1) {
        operation_initialization(key, int32_t(QFileInfo(plain).size()));
        if (encrypt_file(plain.toUtf8().constData(), encrypted.toUtf8().constData()) != 0) {
            std::fprintf(stderr, "encryption failed\n");
        }
        deallocate_buffers();
    }
}

// A megabyte of Python's own sources, and that encrypted by the engine.
void SaveRandomnessPlots(const QString &out) {
    const QString text = QDir::tempPath() + "/vorlix-shot-text.py";
    const QString encrypted = QDir::tempPath() + "/vorlix-shot-text.enc";
    QFile t(text);
    t.open(QIODevice::WriteOnly);
    for (const QString &dir : QDir("/usr/lib").entryList({"python3*"}, QDir::Dirs)) {
        for (const QString &name : QDir("/usr/lib/" + dir).entryList({"*.py"}, QDir::Files)) {
            QFile source("/usr/lib/" + dir + "/" + name);
            // The size is tested first, so once the limit is reached no more files are opened. The
            // read is cut to what is left: with 990,000 bytes written, at most 10,000 more are
            // taken, so the total never passes 1,000,000.
            if (t.size() < 1000000 && source.open(QIODevice::ReadOnly)) {
                t.write(source.read(1000000 - t.size()));
            }
        }
    }
    // The engine opens the file by its path, so everything written must be on disk before it is
    // encrypted.
    t.close();
    Encrypt(text, encrypted);
    // SavePlot() expects drive form, whereas Encrypt() above took host paths.
    SavePlot(files::FromHost(text), out, "plot-text");
    SavePlot(files::FromHost(encrypted), out, "plot-encrypted");
    QFile::remove(text);
    QFile::remove(encrypted);
}

// A folder of a text, its encryption, a compressed file, a small note and a
// subfolder, for the set report.
QString MakeSetReportFolder() {
    const QString folder = QDir::tempPath() + "/vorlix-shot-set";
    // QFile::copy() does not overwrite, so remains of an earlier run would otherwise end up in the
    // report.
    QDir(folder).removeRecursively();
    QDir().mkpath(folder + "/Manuals");
    QFile::copy("/usr/share/common-licenses/GPL-3", folder + "/Licence.txt");
    QFile::copy("/usr/share/common-licenses/Apache-2.0", folder + "/Manuals/apache.txt");
    Encrypt(folder + "/Licence.txt", folder + "/Licence.enc");
    for (const QString &dir : QDir("/usr/share/doc").entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Packages without such a file just make the copy fail; the first success ends the search.
        // If none has one, the folder simply lacks the compressed file.
        if (QFile::copy("/usr/share/doc/" + dir + "/changelog.Debian.gz",
                        folder + "/changelog.gz")) {
            break;
        }
    }
    QFile note(folder + "/note.txt");
    note.open(QIODevice::WriteOnly);
    note.write("Back up the keyfile before the trip.\n");
    // Returned in drive form with a closing slash. The caller removes the folder when the report
    // is saved.
    return files::FromHost(folder + "/");
}

// A real run over copies of this machine's licence texts: the confirmation,
// the finished report and the purge advice.
void RunnerScreens(const QString &out) {
    // LoadEngine() returns an empty text on success. Without an engine these pictures are left
    // out, and as nothing was created yet there is nothing to clean up.
    if (!operation::LoadEngine().isEmpty() || !operation::AllocateBuffers()) {
        return;
    }
    const QString work = QDir::tempPath() + QStringLiteral("/vorlix-screens");
    // Starts from an empty folder, so that old outputs do not turn up in the run and the copies
    // below are not refused.
    QDir(work).removeRecursively();
    QDir().mkpath(work + QStringLiteral("/letters"));
    QDir().mkpath(work + QStringLiteral("/encrypted"));
    for (const char *name : {"Apache-2.0", "BSD", "GPL-2", "GPL-3", "LGPL-2.1", "MPL-2.0"}) {
        // A licence missing on this machine makes its copy fail without a message, and the run
        // then has fewer files.
        QFile::copy(QStringLiteral("/usr/share/common-licenses/") + QLatin1String(name),
                    work + QStringLiteral("/letters/") + QString::fromLatin1(name).toLower() +
                        QStringLiteral(".txt"));
    }
    MainScreen::Environment env;
    env.version = "1.01";
    env.notSpecified = "(not specified)";
    env.nextRunSetupPath = "C:\\nonexistent\\vorlix.opn";
    // A fixed value, so no file is measured for these pictures.
    env.randomness = [](const QString &, int32_t) { return 0.55; };
    MainScreen model(env);
    model.InitialiseSetup();
    model.FinishStartup();
    model.setup.astrDirpath[kInput] = files::FromHost(work + QStringLiteral("/letters/"));
    model.setup.astrFilespec[kInput] = "*.txt";
    model.setup.astrDirpath[kOutput] = files::FromHost(work + QStringLiteral("/encrypted/"));
    model.setup.astrFilespec[kOutput] = "*.enc";
    model.ShowBothStatus();
    // The services given here do nothing, because the run is started directly through the runner
    // further down.
    MainWindow window(model, {[](int) {}, [] {}, {}}, "Vorlix 1.01");
    window.show();
    const std::string key = "correct horse battery staple";
    // The run needs a key, which is placed in the shared key state without a dialog and erased at
    // the end of this function.
    keys::TheKey().Key.assign(reinterpret_cast<const uint8_t *>(key.data()), key.size());
    keys::TheKey().Source = keys::KeySource::Keyboard;

    {
        operation::OperationArgs a{model.setup.astrDirpath[kInput], "*.txt",
                                model.setup.astrDirpath[kOutput], "*.enc", true, false, false};
        // Built only for its picture and never answered. The count of 6 is written in by hand and
        // matches the six names in the copy list above, so a change to that list must change it
        // too.
        runner::ConfirmOperationDialog confirm(operation::DescribeOperation(a, 6),
                                               operation::PerformQuestion(true), &window);
        Save(confirm, out, "confirm-operation.png");
    }
    ui::WidgetsUi widgets(&window);
    ui::setCurrent(&widgets);
    runner::RunnerWindows runs(model, &window, widgets, [&window] { window.Refresh(); });
    // Nobody is there to click, so modal dialogs are accepted at once and the confirmation is
    // answered with Yes by its form name. Otherwise DoIt() would wait for ever.
    ui::SetModalInterceptor([](QDialog &d) { d.accept(); });
    widgets.setFormHandler("frmConfirmOperation",
                           [](const ui::MessageBoxRequest &, bool *) { return ui::Answer::Yes; });
    // Returns when the run has ended, so the picture shows the finished report.
    runs.DoIt();
    Save(runs.window(), out, "report.png");
    runs.window().hide();

    // The file named here is just text for the advice; no such file is copied into the folder.
    runner::PurgeWarningDialog advice(
        operation::PurgeAdviceText(model.setup.astrDirpath[kInput] + "budget.xls", true),
        operation::kDontShowAgain, false, nullptr);
    Save(advice, out, "purge-advice.png");
    ui::SetModalInterceptor(nullptr);
    // The interface is a local of this function, so it must not stay current after the return.
    ui::setCurrent(nullptr);
    keys::EraseKey();
    operation::DeallocateBuffers();
    QDir(work).removeRecursively();
}

// The final report of a reliability test that passed three times, separate
// files, on the licences that come with the system.
void SaveReliabilityTest(MainScreen &model, MainWindow &window, const QString &out) {
    // The parent folder is made for this test alone and is removed as a whole at the end; only the
    // inner one holds the files.
    const QString folder = QDir::tempPath() + "/vorlix-shot-rt/vorlixtest";
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    for (const char *name : {"Apache-2.0", "BSD", "GPL-2", "GPL-3", "LGPL-2.1", "MPL-2.0"}) {
        QFile::copy(QString("/usr/share/common-licenses/") + name,
                    folder + "/" + QString(name).toLower() + ".tst");
    }
    // The caller's model is borrowed for this test. Its whole setup is kept and put back at the
    // end, since later pictures show it again.
    const operation::SetupRecord saved = model.setup;
    // Input and output share one folder; the different extensions keep an output from replacing
    // its input.
    model.setup.astrDirpath[kInput] = model.setup.astrDirpath[kOutput] =
        files::FromHost(folder + "/");
    model.setup.astrFilespec[kInput] = "*.tst";
    model.setup.astrFilespec[kOutput] = "*.enc";
    model.setup.blnOutputFilesSame = false;
    model.setup.blnEncrypt = true;
    model.setup.blnSubdirectories = false;
    const std::string key = "Seven quiet lanterns over the harbour";
    // Here the key goes through a candidate that is committed, not straight into the key state as
    // in RunnerScreens().
    keys::KeyCandidate typed;
    typed.Source = keys::KeySource::Keyboard;
    typed.KeyBytes.assign(reinterpret_cast<const uint8_t *>(key.data()), key.size());
    keys::CommitKey(typed);
    if (!operation::LoadEngine().isEmpty() || !operation::AllocateBuffers()) {
        std::fprintf(stderr, "no engine\n");
        return;
    }
    ui::WidgetsUi widgetsUi(&window);
    ui::setCurrent(&widgetsUi);
    runner::RunnerWindows runs(model, &window, widgetsUi, [&window] { window.Refresh(); });
    // The object returned is held until the function ends, and being declared after runs it is
    // destroyed before it.
    const auto test =
        reltest::ConnectReliabilityTest(runs, window, model, "Reliability test running");
    reltest::SetPauseForTesting(50, 50);
    // The dialog is filled in, saved and continued only the first time it appears. Any other
    // dialog, or this one appearing again, passes through untouched.
    bool offered = false;
    ui::SetModalInterceptor([&](QDialog &dialog) {
        if (dialog.objectName() == "frmReliabilityTest" && !offered) {
            offered = true;
            auto *box = dialog.findChild<QLineEdit *>("txbNumTests");
            box->setText("3");
            Save(dialog, out, "reliability-test-dialog.png");
            // The cast is valid only because the object name was tested above.
            static_cast<reltest::ReliabilityDialog &>(dialog).Continue();
        }
    });
    // The dialog and the three tests all happen within this call, so the report saved below is the
    // final one.
    runs.DoIt();
    ui::SetModalInterceptor(nullptr);
    // The window keeps the height of the last operation's report; taller,
    // as a user would pull it, it shows the whole comparison.
    runs.window().resize(runs.window().width(), ui::TwipsToPixels(6600));
    Save(runs.window(), out, "reliability-test-passed.png");
    runs.window().hide();
    operation::DeallocateBuffers();
    ui::setCurrent(nullptr);
    model.setup = saved;
    QDir(QDir::tempPath() + "/vorlix-shot-rt").removeRecursively();
}

} // namespace

// Takes the pictures one after another, many of them from one shared model and main window. Blocks
// that change the setup therefore put it back before the next picture, and the order of the steps
// matters.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    // Qt needs this call when a resource is linked in from a static library; without it the help
    // pages could be missing at run time.
    Q_INIT_RESOURCE(help);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);
    // In the language of LANG, as the program shows itself.
    QTranslator qtTexts, programTexts;
    // The translators are installed before any window exists, because widgets usually take their
    // texts when they are built. If a file is not found, that translator is left out and the texts
    // stay as written in the source.
    if (qtTexts.load(QLocale(), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QApplication::installTranslator(&qtTexts);
    }
    if (programTexts.load(QLocale(), "vorlix", "_", files::ProgramFolder() + "/translations")) {
        QApplication::installTranslator(&programTexts);
    }

    MainScreen::Environment env;
    env.version = "1.01";
    // Translated by hand, and only now, as the lookup goes through the translators installed
    // above.
    env.notSpecified = QCoreApplication::translate("ProgramTexts", "(not specified)");
    env.nextRunSetupPath = "C:\\nonexistent\\vorlix.opn";
    env.randomness = [](const QString &, int32_t) { return 0.55; };
    MainScreen model(env);
    model.InitialiseSetup();
    model.FinishStartup();
    model.setup.astrDirpath[kInput] = "C:\\home\\ann\\documents\\letters\\";
    model.setup.astrFilespec[kInput] = "*.doc";
    model.setup.astrDirpath[kOutput] = "C:\\home\\ann\\documents\\letters\\";
    model.setup.astrFilespec[kOutput] = "*.enc";
    model.ShowBothStatus();
    MainWindow window(model, {[](int) {}, [] {}, {}}, "Vorlix 1.01");
    Save(window, out, "main-screen.png");
    {
        // Two files chosen in a file manager: exactly these two.
        const operation::SetupRecord saved = model.setup;
        // Files are really copied here, because the model is given the chosen files by their full
        // host paths.
        const QString folder = QDir::tempPath() + "/vorlix-shot-selection";
        QDir().mkpath(folder);
        QStringList chosen;
        for (const char *name : {"GPL-3", "Apache-2.0"}) {
            QFile::copy(QString("/usr/share/common-licenses/") + name, folder + "/" + name + ".txt");
            chosen << folder + "/" + name + ".txt";
        }
        // Changes only the model; the window follows with Refresh().
        model.TakeInput(chosen);
        window.Refresh();
        Save(window, out, "main-screen-selection.png");
        // Three steps in this order: the old setup returns to the model, the status texts are
        // worked out from it, and the window is drawn from both.
        model.setup = saved;
        model.ShowBothStatus();
        window.Refresh();
        QDir(folder).removeRecursively();
    }

    {
        ui::WidgetsUi widgetsUi;
        runner::RunnerWindows runs(model, &window, widgetsUi, [] {});
        // The menu object holds the state and the view draws it in the main window. NotNow() below
        // closes it again, so that it does not appear in later pictures.
        randomness::RandomnessMenu menu(
            model, randomness::WindowEnvironment(window, model, runs, env.randomness));
        randomness::RandomnessMenuView view(window, menu);
        view.Open();
        Save(window, out, "randomness-menu.png");
        menu.NotNow();
        // A set report of a folder with its subfolder.
        const QString set = MakeSetReportFolder();
        // Must be set before the report is asked for. Unlike the fixed 0.55 of the environment,
        // files::Fr measures the real files. The lambda refers to runs and is valid only within
        // this block.
        runs.report().services.listRandomness = [&](const QString &folder, const QString &spec) {
            randomness::ListRandomness(runs.report(), true, folder, spec, files::Fr);
        };
        runs.RandomnessReport(set, "*.*", "Randomness report for input files *.*");
        Save(runs.window(), out, "randomness-set-report.png");
        QDir(files::ToHost(set).value_or(QString())).removeRecursively();
        runs.window().hide();
    }
    SaveRandomnessPlots(out);
    // Has to come before the menu pictures below, as it borrows the same model and window and
    // restores the setup when done.
    SaveReliabilityTest(model, window, out);

    model.OpenSetupMenu();
    window.Refresh();
    Save(window, out, "setup-menu.png");
    // Closed and redrawn, so that the key menu is photographed without the setup menu behind it.
    model.CloseSetupMenu();
    window.Refresh();

    window.findChild<QPushButton *>("cmdKeyFrom")->click();
    // click() gives the button no mouse event, so the release that ends a user's click is sent
    // separately, at a point inside the button.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.findChild<QPushButton *>("cmdKeyFrom"), &release);
    Save(window, out, "key-menu.png");

    keys::KeyboardWithDisplayDialog typing(true);
    typing.txbKey->setText("correct horse battery staple");
    Save(typing, out, "type-key.png");
    keys::KeyCandidate candidate;
    for (int i = 0; i < 64; ++i) {
        // Gives 38, 135, 232, 106 and so on, always within 33 to 255. 223 is prime and larger than
        // 64, so no value repeats.
        candidate.KeyBytes.push_back(uint8_t(33 + (i * 97 + 5) % 223));
    }
    candidate.IsApparentlyRandom = true;
    // The description, path and value 0.987 are handed to the dialog as they are; no key file is
    // read here.
    keys::InspectKeyDialog inspect(candidate, "Apparently random key from file",
                                   "C:\\home\\ann\\keys\\k.bin", 0.987);
    Save(inspect, out, "inspect-key.png");

    // The two dialogs differ in the number given to the constructor, 0 for input and 1 for output,
    // and open on the same folder for comparison.
    SpecifyFilesDialog input(0);
    input.Activate("C:\\usr\\share\\common-licenses\\", 5, true);
    Save(input, out, "specify-input-files.png");
    SpecifyFilesDialog output(1);
    output.Activate("C:\\usr\\share\\common-licenses\\", 5, true);
    Save(output, out, "specify-output-files.png");

    // Uses a model and window of its own, so the setup of the main window does not show in its
    // pictures.
    RunnerScreens(out);

    keys::RandomKeyDialog randomKey;
    Save(randomKey, out, "random-key.png");
    HelpWindow help;
    help.OpenAt(7);
    Save(help, out, "help.png");
    return 0;
}
