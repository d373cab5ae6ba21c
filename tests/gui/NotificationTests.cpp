// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - the desktop notification reaches a notification service: a
// private session bus (dbus-daemon) with a stand-in service on it.
#include "DesktopNotification.h"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace vorlix::ui {
namespace {

// Takes every Notify call and answers it with an id, as a desktop does.
class NotificationService : public QDBusVirtualObject {
public:
    // Holds one entry for each accepted Notify call, with the arguments in the order they came
    // over the bus. The length of the list also supplies the id sent back.
    QList<QVariantList> calls;
    QString introspect(const QString &) const override { return QString(); }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override {
        // Returning false tells Qt the message was not handled here, so calls to other interfaces
        // or members never get into the list.
        if (message.interface() != QLatin1String("org.freedesktop.Notifications") ||
            message.member() != QLatin1String("Notify")) {
            return false;
        }
        // The call is stored before the reply is built, so the first call is answered with id 1
        // and the second with 2.
        calls.append(message.arguments());
        connection.send(message.createReply(QVariantList{uint(calls.size())}));
        return true;
    }
};

TEST(DesktopNotification, ReachesTheNotificationServiceOfTheBus) {
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty()) {
        GTEST_SKIP() << "dbus-daemon is not installed (scripts/install-deps.sh installs it)";
    }
    QProcess daemon;
    // The daemon writes its address to standard output, where readLine() picks it up. Without
    // forking it stays this child process, which terminate() can end.
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"),
                  QStringLiteral("--print-address=1")});
    ASSERT_TRUE(daemon.waitForStarted());
    // A started process has not necessarily printed anything yet, so the address line is waited
    // for as well, up to five seconds.
    ASSERT_TRUE(daemon.waitForReadyRead(5000));
    // readLine() keeps the line end, which must not become part of the address.
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    {
        // Two named connections make the service and the sender separate clients, so the message
        // really passes through the daemon. The block drops both handles before
        // disconnectFromBus() is called, since a connection stays open while a handle to it
        // exists.
        QDBusConnection desktop =
            QDBusConnection::connectToBus(address, QStringLiteral("desktop"));
        QDBusConnection program =
            QDBusConnection::connectToBus(address, QStringLiteral("program"));
        ASSERT_TRUE(desktop.isConnected() && program.isConnected());
        NotificationService service;
        ASSERT_TRUE(desktop.registerService(QStringLiteral("org.freedesktop.Notifications")));
        // The bus connection keeps only a pointer to the service, which is a local of this block.
        ASSERT_TRUE(desktop.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"),
                                                  &service));
        ASSERT_TRUE(SendDesktopNotification(program, QStringLiteral("Encrypting *.txt"),
                                            QStringLiteral("Done")));
        // The service lives in this same thread, so it gets its message only while the event loop
        // runs; the macro keeps it running until the count is 1 or the time is up.
        QTRY_COMPARE(service.calls.size(), 1);
        const QVariantList &a = service.calls[0];
        // Stops the test here on a wrong count, before the indexing below could run past the end.
        ASSERT_EQ(a.size(), 8);
        EXPECT_EQ(a[0].toString(), "Vorlix");
        EXPECT_EQ(a[2].toString(), "org.vorlix.Vorlix");
        EXPECT_EQ(a[3].toString(), "Encrypting *.txt");
        EXPECT_EQ(a[4].toString(), "Done");
        // Must come before the block ends, or the connection would still point at a destroyed
        // service.
        desktop.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("desktop"));
    QDBusConnection::disconnectFromBus(QStringLiteral("program"));
    // Without a bus nothing is sent, and nothing fails.
    EXPECT_FALSE(SendDesktopNotification(QDBusConnection(QStringLiteral("none")), "a", "b"));
    daemon.terminate();
    daemon.waitForFinished();
}

} // namespace
} // namespace vorlix::ui
