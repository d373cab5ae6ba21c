// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - desktop notifications (freedesktop.org, over D-Bus).
#pragma once

#include <QDBusConnection>
#include <QString>

namespace vorlix::ui {

// Asks the desktop's notification service on bus to show title and text
// (sent without waiting for an answer). False when the bus is not connected.
bool SendDesktopNotification(const QDBusConnection &bus, const QString &title,
                             const QString &text);

} // namespace vorlix::ui
