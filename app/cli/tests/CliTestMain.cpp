// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - vorlix-cli tests run with a core application (processes, event
// loops) in the locale that the command is run with in them, so that the
// program's report and the command's agree in their digit grouping.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>

int main(int argc, char **argv) {
    ::setenv("LC_ALL", "C.UTF-8", 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
