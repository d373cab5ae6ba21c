// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - desktop notifications (freedesktop.org, over D-Bus).
#include "DesktopNotification.h"

#include <QDBusMessage>
#include <QVariantMap>

namespace vorlix::ui {

// Builds a Notify call for the desktop's notification service and queues it on the given bus,
// without waiting for a reply.
bool SendDesktopNotification(const QDBusConnection &bus, const QString &title,
                             const QString &text) {
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    // Marshalled as a map from string to variant, the type Notify expects for its hints.
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.vorlix.Vorlix"));
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
    call << QStringLiteral("Vorlix") << uint(0) << QStringLiteral("org.vorlix.Vorlix") << title
         << text << QStringList() << hints << int(-1);
    // True means only that the message was queued, not that anything was shown.
    return bus.send(call);
}

} // namespace vorlix::ui
