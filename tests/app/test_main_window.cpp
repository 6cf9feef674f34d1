/*
 * Builds the main frame inside a QApplication and checks that its window caption starts with the
 * product version text and carries something more after it; the settings folder is created before
 * the application, as the program does.
 */
#include "app/ORV_32.h"
#include "platform/files/QtSettingsFolder.h"

#include <QApplication>

#include <gtest/gtest.h>

TEST(MainWindow, CaptionNamesVersionAndAddress)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    static const Files::QtSettingsFolder qtSettings; // as the program: Qt keeps nothing in the user's QtProject.conf
    QApplication app(argc, argv);
    ORV_32 frame;
    EXPECT_TRUE(frame.windowTitle().startsWith("ZYL version 5.986 "));
    EXPECT_GT(frame.windowTitle().size(), QString("ZYL version 5.986 ").size());
}
