// Vorlix - screenshots of the main windows for the README:
//   vorlix_screenshots OUTPUT-FOLDER   (under Xvfb: scripts/screenshots.sh)
#include "HelpWindow.h"
#include "KeyDialogs.h"
#include "MainWindow.h"
#include "SpecifyFilesDialog.h"
#include "UiCommon.h"

#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>

using namespace vorlix;
using namespace vorlix::setup;

namespace {

void Save(QWidget &w, const QString &folder, const QString &name) {
    w.show();
    QApplication::processEvents();
    QApplication::processEvents();
    w.grab().save(folder + QLatin1Char('/') + name);
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(help);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(out);

    MainScreen::Environment env;
    env.version = "1.01";
    env.notSpecified = "(not specified)";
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

    model.OpenSetupMenu();
    window.Refresh();
    Save(window, out, "setup-menu.png");
    model.CloseSetupMenu();
    window.Refresh();

    window.findChild<QPushButton *>("cmdKeyFrom")->click();
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(window.findChild<QPushButton *>("cmdKeyFrom"), &release);
    Save(window, out, "key-menu.png");

    keys::KeyboardWithDisplayDialog typing(true);
    typing.txbKey->setText("correct horse battery staple");
    Save(typing, out, "type-key.png");
    keys::KeyText bytes;
    for (int i = 0; i < 64; ++i) {
        bytes.push_back(uint8_t(33 + (i * 97 + 5) % 223));
    }
    keys::TheKey().KeyBytes = bytes;
    keys::TheKey().IsApparentlyRandom = true;
    keys::InspectKeyDialog inspect("Apparently random key from file", "C:\\home\\ann\\keys\\k.bin",
                                   0.987);
    Save(inspect, out, "inspect-key.png");

    SpecifyFilesDialog input(0);
    input.Activate("C:\\usr\\share\\common-licenses\\", 5, true);
    Save(input, out, "specify-input-files.png");
    SpecifyFilesDialog output(1);
    output.Activate("C:\\usr\\share\\common-licenses\\", 5, true);
    Save(output, out, "specify-output-files.png");
    return 0;
}
