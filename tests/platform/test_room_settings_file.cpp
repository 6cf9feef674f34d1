// "VirtualRoom.ini" findings of the fuzzing, each with its input.

#include "platform/velk/VirtualRoom.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// A seed above 2^31 (a 32-bit unsigned setting) read back as the default.
TEST(VirtualRoomSettingsFile, ASeedAboveTwoToTheThirtyOneComesBackAsSaved)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.ini"));
    Velk::VirtualRoomSettings s;
    s.noiseSeed = 4000000000u;
    ASSERT_TRUE(Velk::SaveVirtualRoomSettings(s, saved).isOK());
    EXPECT_EQ(Velk::LoadVirtualRoomSettings(saved).noiseSeed, 4000000000u);

    const std::uint32_t byDefault = Velk::VirtualRoomSettings{}.noiseSeed;
    const struct {
        const char* text;
        std::uint32_t seed;
    } cases[] = {
        {"[General]\nnoiseSeed=4294967295\n", 4294967295u},
        {"[General]\nnoiseSeed=4294967296\n", byDefault}, // beyond 32 bits: the default
        {"[General]\nnoiseSeed=-5\n", 0u},
        {"[General]\nnoiseSeed=nan\n", byDefault},
        {"[General]\nnoiseSeed=7\n", 7u},
    };
    for (const auto& c : cases) {
        const QString path =
            dir.filePath(QStringLiteral("%1.ini").arg(c.seed) + QString::number(qHash(QString::fromLatin1(c.text))));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
        EXPECT_EQ(Velk::LoadVirtualRoomSettings(path).noiseSeed, c.seed) << c.text;
    }
}

// Only a regular file is read: "/dev/zero" in its place gives the defaults
// at once instead of filling the memory.
TEST(VirtualRoomSettingsFile, ADeviceInItsPlaceGivesTheDefaults)
{
    const Velk::VirtualRoomSettings s = Velk::LoadVirtualRoomSettings(QStringLiteral("/dev/zero"));
    const Velk::VirtualRoomSettings d;
    EXPECT_EQ(s.noiseSeed, d.noiseSeed);
    EXPECT_EQ(s.delayMs, d.delayMs);
    EXPECT_EQ(s.wavPath, d.wavPath);
}
