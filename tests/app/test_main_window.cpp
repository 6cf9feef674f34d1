#include "app/ORV_32.h"

#include <QApplication>

#include <gtest/gtest.h>

TEST(MainWindow, CaptionNamesVersionAndAddress)
{
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);
    ORV_32 frame;
    EXPECT_TRUE(frame.windowTitle().startsWith("ZYL version 5.986 "));
    EXPECT_GT(frame.windowTitle().size(), QString("ZYL version 5.986 ").size());
}
