// The virtual room across runs and program runs: the settings file is
// followed from run to run, and noise seed 0 differs between program runs.
// A process of its own, with a configuration folder of its own, so the
// room's first read of its settings happens here.

#include "platform/velk/RoomAcoustics.h"
#include "platform/velk/Velk.h"
#include "platform/velk/VirtualCdPlayer.h"
#include "platform/velk/VirtualRoom.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/CapturedLog.h"
#include "support/FuzzFindings.h"

#include <cmath>
#include <vector>

using namespace Velk;

namespace {

QStringList& messages()
{
    return ZylTest::LogLines();
}

QTemporaryDir& configFolder()
{
    static QTemporaryDir dir;
    return dir;
}

// The application, with the room's settings in a fresh folder and the
// log captured, before anything reads the room.
void app()
{
    static QCoreApplication* instance = [] {
        qputenv("XDG_CONFIG_HOME", configFolder().path().toLocal8Bit());
        qInstallMessageHandler(ZylTest::KeepLogLine);
        static int argc = 1;
        static char name[] = "test_room_runs";
        static char* argv[] = {name, nullptr};
        return new QCoreApplication(argc, argv);
    }();
    (void)instance;
}

// One play-and-record run of `x` on both outputs through the back end.
std::vector<float> run(const std::vector<std::int16_t>& x)
{
    int completions = 0;
    SetCompletionSink([&](ClientToken, int) { ++completions; });
    const int n = static_cast<int>(x.size());
    std::vector<float> ref(x.size()), mic(x.size());
    EXPECT_TRUE(PlayOutPrep(1, -1, 48000, x.data(), x.data(), n).isOK());
    EXPECT_TRUE(RecInPrep(2, -1, 48000, n).isOK());
    EXPECT_TRUE(PlayOut().isOK());
    EXPECT_TRUE(RecIn().isOK());
    QDeadlineTimer deadline(5000);
    while (completions < 2 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(completions, 2);
    EXPECT_TRUE(GetRecInData(ref.data(), mic.data(), ref.size()).isOK());
    EXPECT_TRUE(CleanPlayOut().isOK());
    EXPECT_TRUE(CleanRecIn().isOK());
    SetCompletionSink(nullptr);
    return mic;
}

int firstNonZero(const std::vector<float>& x)
{
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != 0.0f)
            return static_cast<int>(i);
    return -1;
}

// Writes the file as a user's editor would, its time moved on so that the
// change shows whatever the file system's time resolution.
void edit(const QString& path, const QByteArray& text, int secondsOn)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(text), text.size());
    f.close();
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(secondsOn), QFileDevice::FileModificationTime));
}

// A click of 10000 in 4000 samples, through a room that adds nothing but
// its delay and latency: the first sample recorded that is not 0 says them.
std::vector<std::int16_t> unitClick()
{
    std::vector<std::int16_t> click(4000, 0);
    click[0] = 10000;
    return click;
}
const QByteArray kQuietRoom = "room=anechoic\nreferenceNoiseRms=0\nmicrophoneNoiseRms=0\nnoiseSeed=1\n";

double differenceRms(const std::vector<float>& a, const std::vector<float>& b)
{
    double e = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        e += double(a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(e / static_cast<double>(a.size()));
}

// Named to run first: the room's first read logs the room and where this
// program run's run numbers start, and the first run of seed 0 draws the
// noise of that number.
TEST(RoomRunsA, FirstReadLogsTheRoomAndTheProgramRunsFirstRunNumber)
{
    app();
    ASSERT_TRUE(SelectBackend(BackendKind::VirtualRoom).isOK());
    const VirtualRoomSettings defaults = CurrentVirtualRoomSettings();
    EXPECT_TRUE(QFile::exists(VirtualRoomSettingsPath())); // written for the user to edit
    ASSERT_FALSE(messages().isEmpty());
    const QString line = messages().last();
    EXPECT_TRUE(line.startsWith(QStringLiteral("Virtual room: synthetic room"))) << line.toStdString();
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("noise seed 0: .* numbered from (\\d+)")).match(line);
    ASSERT_TRUE(m.hasMatch()) << line.toStdString();
    const auto first = static_cast<std::uint32_t>(m.captured(1).toULongLong());

    VirtualRoomSettings s = defaults;
    s.room = VirtualRoomSettings::Room::Anechoic;
    s.microphoneNoiseRms = 20.0;
    SetVirtualRoomSettings(s);
    const std::vector<std::int16_t> silence(4096, 0);
    const std::vector<float> backend = run(silence);
    std::vector<float> ref(silence.size()), mic(silence.size());
    ASSERT_TRUE(RenderRoomRecording(s, 48000, silence.data(), silence.data(), 4096, ref.data(), mic.data(), 4096, first)
                    .isOK());
    EXPECT_EQ(backend, mic);
}

// Two program runs draw their first run numbers apart, so with seed 0 their
// runs differ in noise (two realisations of 20 rms differ by 20 sqrt 2);
// a fixed seed repeats one realisation exactly in both.
TEST(RoomRuns, SeedZeroDiffersBetweenProgramRunsAndAFixedSeedRepeats)
{
    app();
    const std::uint32_t one = DrawProgramRunNumberBase();
    const std::uint32_t other = DrawProgramRunNumberBase();
    EXPECT_NE(one, other);
    VirtualRoomSettings s;
    s.room = VirtualRoomSettings::Room::Anechoic;
    s.microphoneNoiseRms = 20.0;
    s.referenceNoiseRms = 20.0;
    const int n = 8192;
    const std::vector<std::int16_t> silence(static_cast<std::size_t>(n), 0);
    auto firstRunOf = [&](std::uint32_t base) {
        std::vector<float> ref(silence.size()), mic(silence.size());
        EXPECT_TRUE(
            RenderRoomRecording(s, 48000, silence.data(), silence.data(), n, ref.data(), mic.data(), n, base + 1u)
                .isOK());
        return mic;
    };
    EXPECT_NEAR(differenceRms(firstRunOf(one), firstRunOf(other)), 20.0 * std::sqrt(2.0), 2.0);
    s.noiseSeed = 7;
    EXPECT_EQ(firstRunOf(one), firstRunOf(other));
}

// An edit takes effect at the next run; an edit with a bad value keeps the
// settings in force and names the key; the mended file applies again.
TEST(RoomRuns, AnEditedFileTakesEffectAtTheNextRun)
{
    app();
    ASSERT_TRUE(SelectBackend(BackendKind::VirtualRoom).isOK());
    const QString path = VirtualRoomSettingsPath();
    const std::vector<std::int16_t> click = unitClick();
    const QByteArray quiet = kQuietRoom;

    edit(path, quiet + "latencyFrames=128\ndelayMs=10\n", 2);
    EXPECT_EQ(firstNonZero(run(click)), 128 + 480);
    EXPECT_TRUE(messages().last().startsWith(QStringLiteral("Virtual room: anechoic room")))
        << messages().last().toStdString();

    // The test-CD player's keys live in the same file and follow it too.
    edit(path, quiet + "latencyFrames=300\ndelayMs=5\n[cdPlayer]\nlevel=0.25\n", 4);
    EXPECT_EQ(firstNonZero(run(click)), 300 + 240);
    EXPECT_EQ(CurrentVirtualRoomSettings().latencyFrames, 300);
    EXPECT_EQ(CurrentVirtualCdPlayerSettings().level, 0.25);
    EXPECT_TRUE(messages().last().contains(QStringLiteral("noise seed 1"))) << messages().last().toStdString();

    struct Bad {
        const char* text;
        const char* key;
    } bad[] = {{"latencyFrames=50\ndelayMs=abc\n", "delayMs"},
               {"latencyFrames=50\ndelayMs=1e9\n", "delayMs"},
               {"latencyFrames=50\ndelayMs=2\ncompletionOrder=sideways\n", "completionOrder"}};
    int secondsOn = 6;
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        edit(path, quiet + b.text, secondsOn += 2);
        EXPECT_EQ(firstNonZero(run(click)), 300 + 240);
        EXPECT_EQ(CurrentVirtualRoomSettings().latencyFrames, 300);
        const QString warning = messages().last();
        EXPECT_TRUE(warning.contains(QStringLiteral("value of %1 cannot be used").arg(QLatin1String(b.key))))
            << warning.toStdString();
        EXPECT_TRUE(warning.contains(QStringLiteral("last good settings"))) << warning.toStdString();
    }

    edit(path, quiet + "latencyFrames=50\ndelayMs=2\n", secondsOn += 2);
    EXPECT_EQ(firstNonZero(run(click)), 50 + 96);
}

} // namespace

// A settings file grown past the bound (2 GB, sparse) is not read: the
// room keeps its last good settings and the warning names the file and
// its size; the file mended applies again.
TEST(RoomRuns, AFileAboveTheBoundKeepsTheLastGoodSettings)
{
    app();
    ASSERT_TRUE(SelectBackend(BackendKind::VirtualRoom).isOK());
    const QString path = VirtualRoomSettingsPath();
    const std::vector<std::int16_t> click = unitClick();
    const QByteArray quiet = kQuietRoom;
    edit(path, quiet + "latencyFrames=200\ndelayMs=5\n", 40);
    EXPECT_EQ(firstNonZero(run(click)), 200 + 240);

    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(f.size());
        f.write("latencyFrames=10\n");
        ASSERT_TRUE(f.resize(2LL * 1024 * 1024 * 1024));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(42), QFileDevice::FileModificationTime));
    }
    ASSERT_EQ(QFileInfo(path).size(), 2147483648LL);
    EXPECT_EQ(firstNonZero(run(click)), 200 + 240);
    const QString warning = messages().last();
    EXPECT_TRUE(warning.contains(path)) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("holds 2147483648 bytes"))) << warning.toStdString();
    EXPECT_TRUE(warning.contains(QStringLiteral("last good settings"))) << warning.toStdString();

    edit(path, quiet + "latencyFrames=50\ndelayMs=2\n", 44);
    EXPECT_EQ(firstNonZero(run(click)), 50 + 96);
}

// A key whose rectangle's far edge no int holds (a finding of the fuzzing,
// whole) is passed over like any key the room does not know: the
// run measures with the settings the file gives.
TEST(RoomRuns, ARectangleNoIntHoldsIsPassedOver)
{
    app();
    ASSERT_TRUE(SelectBackend(BackendKind::VirtualRoom).isOK());
    const QString path = VirtualRoomSettingsPath();
    const QByteArray rectangle = ZylTest::RoomRectangleBeyondAnInt;
    edit(path, rectangle, 50);
    EXPECT_GE(firstNonZero(run(unitClick())), 0);
    edit(path, kQuietRoom + "latencyFrames=64\ndelayMs=0\n" + rectangle, 52);
    EXPECT_EQ(firstNonZero(run(unitClick())), 64);
    EXPECT_EQ(CurrentVirtualRoomSettings().latencyFrames, 64);
}
