// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - operation tests run with a core application (event loops, timers)
// and a fixed locale, so that digit grouping reads "1,234".
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLocale>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
