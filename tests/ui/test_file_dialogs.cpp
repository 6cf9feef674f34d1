// The extension every save dialog adds to a name typed without one, for
// the filters the program's windows give.

#include "ui/FileDialogs.h"

#include <gtest/gtest.h>

namespace {

TEST(FileDialogs, AFilterNamesItsFirstPlainExtension)
{
    const struct {
        const char* filter;
        const char* extension;
    } cases[] = {
        {"Overlay files (*.oly)|*.oly", "oly"},
        {"zyl files (*.zyl)", "zyl"},
        {"Text files (*.txt)|*.txt", "txt"},
        {"*.cal Files (*.cal)", "cal"},
        {"pcm files (*.pcm)|*.pcm", "pcm"},
        {"All files (*.*)", ""},
        {"All files (*)", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Zyl::FilterExtension(QString::fromLatin1(c.filter)), QString::fromLatin1(c.extension)) << c.filter;
}

TEST(FileDialogs, ANameWithoutADotGetsTheFiltersExtension)
{
    const QString oly = QStringLiteral("Overlay files (*.oly)|*.oly");
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {
        {"/home/me/room1", "/home/me/room1.oly"},
        {"room1", "room1.oly"},
        {"/home/me/room1.oly", "/home/me/room1.oly"},
        // Typed with an extension of the user's own: kept, as Qt's dialog does.
        {"/home/me/room1.bak", "/home/me/room1.bak"},
        {"/home/me/room1.", "/home/me/room1."},
        // The dot of a folder is not the file's.
        {"/home/me.d/room1", "/home/me.d/room1.oly"},
        // Cancelled, or a folder only: nothing to add to.
        {"", ""},
        {"/home/me/", "/home/me/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Zyl::WithFilterExtension(QString::fromLatin1(c.typed), oly), QString::fromLatin1(c.written))
            << c.typed;
    EXPECT_EQ(Zyl::WithFilterExtension(QStringLiteral("notes"), QStringLiteral("All files (*)")),
              QStringLiteral("notes"));
}

} // namespace
