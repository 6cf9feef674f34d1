// The virtual room's first use where its settings file cannot be written:
// its configuration folder is on a read-only file system, or (where the
// test may not mount one) a regular file takes the folder's place; either
// stops the write whoever runs the test, which a folder's permission bits
// would not for the administrator. The room runs on its defaults and the
// log, where the room's warnings go, says why the file is missing. A
// process of its own, so the room's first read happens here.

#include "platform/velk/Velk.h"
#include "platform/velk/VirtualRoom.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/CapturedLog.h"
#include "support/ReadOnlyMount.h"

using namespace Velk;

TEST(RoomFirstUse, AFileThatCannotBeWrittenIsToldWithItsCause)
{
    QTemporaryDir config;
    // The room's folder is <config>/test_room_first_use: a read-only file
    // system where the test may mount one, else a regular file.
    const QString folder = QDir(config.path()).filePath(QStringLiteral("test_room_first_use"));
    QDir().mkpath(folder);
    const ZylTest::ReadOnlyMount readOnly(folder);
    const bool mounted = readOnly.mounted();
    if (!mounted) {
        QDir().rmdir(folder);
        QFile blocker(folder);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qInstallMessageHandler(ZylTest::KeepLogLine);
    int argc = 1;
    char name[] = "test_room_first_use";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    ASSERT_TRUE(SelectBackend(BackendKind::VirtualRoom).isOK());
    EXPECT_EQ(CurrentVirtualRoomSettings().latencyFrames, VirtualRoomSettings{}.latencyFrames);
    const QString path = VirtualRoomSettingsPath();
    ASSERT_TRUE(path.startsWith(config.path())) << path.toStdString();
    const QString expected =
        QStringLiteral("Virtual room: The virtual room settings could not be written to %1: %2. "
                       "The room uses its defaults.")
            .arg(path, mounted ? QStringLiteral("Read-only file system") : QStringLiteral("Not a directory"));
    EXPECT_TRUE(ZylTest::LogLines().contains(expected)) << ZylTest::LogLines().join('\n').toStdString();
    qInstallMessageHandler(nullptr);
}
