// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - GUI tests run offscreen unless a platform is set.
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    Q_INIT_RESOURCE(help);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
