// "VirtualRoom.ini" findings of the fuzzing, each with its input.

#include "platform/files/Files.h"
#include "platform/velk/VirtualCdPlayer.h"
#include "platform/velk/VirtualRoom.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/ReadOnlyMount.h"
#include "support/TestFiles.h"

#include <cerrno>
#include <functional>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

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

// Only a regular file is read: a FIFO in its place (no end, as a device)
// gives the defaults at once instead of waiting or filling the memory.
TEST(VirtualRoomSettingsFile, ADeviceInItsPlaceGivesTheDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Velk::VirtualRoomSettings s = Velk::LoadVirtualRoomSettings(ZylTest::MakeFifo(dir.path(), "VirtualRoom.ini"));
    const Velk::VirtualRoomSettings d;
    EXPECT_EQ(s.noiseSeed, d.noiseSeed);
    EXPECT_EQ(s.delayMs, d.delayMs);
    EXPECT_EQ(s.wavPath, d.wavPath);
}

// A loop of links in its place is refused with its cause, as a FIFO is,
// where a link to no file yet is no file: the defaults without a word.
TEST(VirtualRoomSettingsFile, ALoopOfLinksIsRefusedWithItsCause)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VirtualRoom.ini"));
    ASSERT_EQ(::symlink("VirtualRoom.ini", QFile::encodeName(path).constData()), 0);
    QString refusal, bad;
    const Velk::VirtualRoomSettings s = Velk::LoadVirtualRoomSettings(path, &bad, &refusal);
    EXPECT_EQ(refusal, QStringLiteral("The virtual room settings cannot be read. Cannot open %1: Too many levels of "
                                      "symbolic links.")
                           .arg(path));
    EXPECT_EQ(s.noiseSeed, Velk::VirtualRoomSettings{}.noiseSeed);
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_EQ(::symlink("not-yet.ini", QFile::encodeName(path).constData()), 0);
    Velk::LoadVirtualRoomSettings(path, &bad, &refusal);
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
}

namespace {

mode_t modeOf(const QString& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    return st.st_mode & 07777;
}

} // namespace

// A 2 GB file (sparse: it takes no room) is refused from its size, with
// the file and its size in words, before a byte of it is read; the room
// and the CD player take their defaults from it.
TEST(VirtualRoomSettingsFile, AFileAboveTheBoundIsRefusedWithItsSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("VirtualRoom.ini"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[General]\nlatencyFrames=300\n");
        ASSERT_TRUE(f.resize(2LL * 1024 * 1024 * 1024));
    }
    ASSERT_EQ(QFileInfo(path).size(), 2147483648LL);
    QString refusal, bad;
    const Velk::VirtualRoomSettings s = Velk::LoadVirtualRoomSettings(path, &bad, &refusal);
    EXPECT_EQ(refusal, QStringLiteral("The virtual room settings file %1 holds 2147483648 bytes, more than the 262144 "
                                      "a settings file may hold.")
                           .arg(path));
    EXPECT_TRUE(bad.isEmpty());
    EXPECT_EQ(s.latencyFrames, Velk::VirtualRoomSettings{}.latencyFrames);
    EXPECT_EQ(Velk::LoadVirtualCdPlayerSettings(path).level, Velk::VirtualCdPlayerSettings{}.level);

    // At the bound it is read.
    ASSERT_TRUE(QFile(path).resize(Velk::VirtualRoomFileLimit));
    EXPECT_EQ(Velk::LoadVirtualRoomSettings(path, &bad, &refusal).latencyFrames, 300);
    EXPECT_TRUE(refusal.isEmpty()) << refusal.toStdString();
}

// The room's file is saved by the one safe writer: through a chain of
// links to the file it ends at, the mode of the file replaced kept (a
// read-only and a set-group-id one included), and as root its owner and
// group.
TEST(VirtualRoomSettingsFile, ASaveKeepsModeOwnerAndLinks)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.ini"));
    ASSERT_TRUE(Velk::SaveVirtualRoomSettings({}, real).isOK());
    ASSERT_EQ(::symlink("real.ini", QFile::encodeName(dir.filePath("link.ini")).constData()), 0);
    ASSERT_EQ(::symlink("link.ini", QFile::encodeName(dir.filePath("VirtualRoom.ini")).constData()), 0);
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(QFile::encodeName(real).constData(), 1000, 1000), 0);
    }
    Velk::VirtualRoomSettings s;
    for (const mode_t mode : {0444u, 02664u}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), mode), 0);
        s.latencyFrames = static_cast<int>(mode % 1000);
        ASSERT_TRUE(Velk::SaveVirtualRoomSettings(s, dir.filePath("VirtualRoom.ini")).isOK());
        EXPECT_EQ(modeOf(real), mode);
        EXPECT_EQ(Velk::LoadVirtualRoomSettings(real).latencyFrames, s.latencyFrames);
        EXPECT_TRUE(QFileInfo(dir.filePath("VirtualRoom.ini")).isSymLink());
        EXPECT_TRUE(QFileInfo(dir.filePath("link.ini")).isSymLink());
        if (root) {
            EXPECT_EQ(QFileInfo(real).ownerId(), 1000u);
            EXPECT_EQ(QFileInfo(real).groupId(), 1000u);
        }
    }
}

// A write that fails says why, naming the file: a folder in the file's
// place, a regular file in its folder's place, a full disk, a read-only
// file system (where the test may mount one) and a read-only folder (where
// permissions hold, not as root).
TEST(VirtualRoomSettingsFile, AFailedWriteNamesItsCause)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        std::function<QString()> make; // the path to write
        const char* cause;
    };
    std::vector<Case> cases = {
        {"a folder in its place",
         [&] {
             QDir(dir.path()).mkpath("folder/VirtualRoom.ini");
             return dir.filePath("folder/VirtualRoom.ini");
         },
         "Is a directory"},
        {"a file in its folder's place",
         [&] {
             QFile f(dir.filePath("plain"));
             EXPECT_TRUE(f.open(QIODevice::WriteOnly));
             return dir.filePath("plain/ZYL5/VirtualRoom.ini");
         },
         "Not a directory"},
    };
    QDir(dir.path()).mkpath("mounted");
    const ZylTest::ReadOnlyMount readOnly(dir.filePath("mounted"));
    if (readOnly.mounted())
        cases.push_back({"a read-only file system", [&] { return dir.filePath("mounted/VirtualRoom.ini"); },
                         "Read-only file system"});
    if (::geteuid() != 0)
        cases.push_back({"a read-only folder",
                         [&] {
                             QDir(dir.path()).mkpath("locked");
                             ::chmod(QFile::encodeName(dir.filePath("locked")).constData(), 0555);
                             return dir.filePath("locked/VirtualRoom.ini");
                         },
                         "Permission denied"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        const Velk::Status status = Velk::SaveVirtualRoomSettings({}, path);
        EXPECT_EQ(status.error(),
                  QStringLiteral("The virtual room settings could not be written to %1: %2.").arg(path, c.cause));
    }

    // A full disk: the old file stays whole.
    const QString path = dir.filePath("full.ini");
    ASSERT_TRUE(Velk::SaveVirtualRoomSettings({}, path).isOK());
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray old = before.readAll();
    Files::detail::SafeWriteCalls& calls = Files::detail::safeWriteCalls();
    const Files::detail::SafeWriteCalls saved = calls;
    calls.write = [](int, const void*, std::size_t) -> long {
        errno = ENOSPC;
        return -1;
    };
    Velk::VirtualRoomSettings s;
    s.latencyFrames = 77;
    const Velk::Status status = Velk::SaveVirtualRoomSettings(s, path);
    calls = saved;
    EXPECT_EQ(
        status.error(),
        QStringLiteral("The virtual room settings could not be written to %1: No space left on device.").arg(path));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), old);
}
