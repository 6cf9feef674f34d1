// The overlay document: the overlay file byte by byte and its refusals,
// adding measurement files and measured curves (all or nothing, numbering
// kept across sets), editing, the settings fixed by the first file, the
// limit tables, and the six analyses on a fixture whose responses are known.

#include "OverlayFixtures.h"

#include "analysis/Recalculate.h"
#include "document/BinaryIO.h"
#include "document/Messages.h"
#include "document/Numbers.h"
#include "overlay/OverlayDocument.h"
#include "overlay/OverlayView.h"
#include "overlay/OverlayViews.h"
#include "platform/dovrin/Dovrin.h"
#include "support/TestFiles.h"
#include "support/ViewCodes.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

using Overlay::AddOutcome;
using Overlay::AnalysisStep;
using Overlay::OverlayDocument;
using OverlayTest::Fixture;
using Zyl::Bytes;

// Reads four bytes as a little-endian integer, lowest byte first, and reinterprets the result as
// signed. Bytes 01 00 00 00 give 1, and four 0xff bytes give -1.
std::int32_t int32At(const Bytes& b, std::size_t at)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= std::uint32_t(b[at + static_cast<std::size_t>(i)]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

// Reads two bytes, low byte first. The cast to int16_t turns values above 32767 negative, so 0x60
// 0xea (0xea60, 60000) comes back as 60000 − 65536 = -5536.
std::int16_t int16At(const Bytes& b, std::size_t at)
{
    return static_cast<std::int16_t>(b[at] | (b[at + 1] << 8));
}

// Writes v low byte first, the inverse of int32At. Negative values go out as their
// two's-complement bytes, so -1 becomes four 0xff bytes.
void putInt32(Bytes& b, std::size_t at, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Copies the float's bit pattern into an integer and stores that, so the float lands in the same
// little-endian order as the integer fields.
void putFloat(Bytes& b, std::size_t at, float v)
{
    std::int32_t i;
    std::memcpy(&i, &v, 4);
    putInt32(b, at, i);
}

// Graphics are set up, but the settings stay as the document's constructor leaves them, unlike
// savedOverlay-style overlays given the default configuration.
std::unique_ptr<OverlayDocument> newOverlay()
{
    auto d = std::make_unique<OverlayDocument>();
    Overlay::SetUpGraphics(*d);
    return d;
}

// Offsets in a file whose texts are all empty.
constexpr std::size_t kRecordBytes = 8032;
// Each stored set is nine records (a header and eight curves) starting at offset 276, so
// recordAt(1, 0) is 276 + 9 × 8032 = 72564. Any non-empty text before a record moves it later by
// that text's length.
constexpr std::size_t recordAt(int set, int record)
{
    return 276 + (static_cast<std::size_t>(9 * set + record)) * kRecordBytes;
}
// Seven stored sets of nine records, 63 records in all, come before the information lines.
constexpr std::size_t kInfoAt = 276 + 63 * kRecordBytes;
constexpr std::size_t kAxesAt = kInfoAt + 22;

class OverlayFiles : public ::testing::Test {
protected:
    QString path(const QString& name) const { return QDir(m_dir.path()).filePath(name); }
    QString fixture(const QString& name, const Fixture& f = {}) const
    {
        return OverlayTest::writeFixture(m_dir.path(), name, f);
    }
    // Each test gets its own temporary directory, removed with the fixture.
    QTemporaryDir m_dir;
    // Collects the messages the code under test shows, for the texts(), details() and shown()
    // checks.
    Zyl::RecordingMessages m_messages;
};

// --- the overlay file ---------------------------------------------------------

TEST_F(OverlayFiles, AnEmptyOverlayHasItsSizeAndTheDefaultAxisGroups)
{
    auto d = newOverlay();
    const Bytes file = Overlay::EncodeOverlayFile(*d);
    // The size is asserted first, because every offset read below assumes the empty layout.
    ASSERT_EQ(file.size(), Overlay::EmptyOverlayFileBytes);
    // Stored order 7, 5, 4, 3, 0, 1, 2, 6: log flag, LowerX, UpperX, LowerY, UpperY.
    struct Group {
        int slot;
        std::int16_t log;
        std::int32_t lx, ux, ly, uy;
    };
    // Expected values by stored slot: slots 2 and 6 carry a log flag of -1, and all others carry
    // 0.
    const Group groups[] = {
        {0, 0, 200, 20000, 70, 100}, {1, 0, -50, 50, 70, 100},     {2, -1, 20, 20000, -50, 40},
        {3, 0, 20, 200, 70, 100},    {4, 0, -2, 20, -100, 100},    {5, 0, 20, 20000, 70, 100},
        {6, -1, 20, 20000, 70, 100}, {7, 0, 20, 20000, -180, 180},
    };
    for (const Group& g : groups) {
        // Each group is 18 bytes: a two-byte log flag, then four four-byte limits read at +2, +6,
        // +10 and +14.
        const std::size_t at = kAxesAt + 18 * static_cast<std::size_t>(g.slot);
        SCOPED_TRACE(g.slot);
        EXPECT_EQ(int16At(file, at), g.log);
        EXPECT_EQ(int32At(file, at + 2), g.lx);
        EXPECT_EQ(int32At(file, at + 6), g.ux);
        EXPECT_EQ(int32At(file, at + 10), g.ly);
        EXPECT_EQ(int32At(file, at + 14), g.uy);
    }
}

TEST_F(OverlayFiles, WrittenReadAndWrittenAgainGivesTheSameBytesAndTextsSitAtTheirOffsets)
{
    auto d = newOverlay();
    d->OverlayConfig.LinearGateTime = 12.5f;
    // A reserved word that means nothing to the document must still come back unchanged in the
    // re-encoded bytes.
    d->OverlayConfig.Reserved44[2] = 0xdeadbeefu;
    d->CurveCount = 1;
    for (int i = 0; i <= 1; ++i) {
        d->OverlayCurves[1][static_cast<std::size_t>(i)].CurveCount = 1;
        d->OverlayCurves[1][static_cast<std::size_t>(i)].Slot = i;
    }
    d->OverlayCurves[1][0].GateWindow = "Hanning";
    CurveRecord& r = d->OverlayCurves[1][1];
    r.PointCount = 3;
    r.Level[2] = -3.5f;
    r.X[2] = 1234.0f;
    r.Title = "room\xe9";
    r.Reserved = 77;
    // Set 7 is not among the seven stored sets, so this count leaves no trace in the file.
    d->OverlayCurves[7][0].CurveCount = 5; // not stored
    d->FormInfo[3] = "third line";
    d->ViewRecords[6].LowerX = 31;
    d->OverlayChanged = 1;

    ASSERT_TRUE(Overlay::WriteOverlayFile(*d, path("a.oly")));
    // A successful write clears the changed flag.
    EXPECT_EQ(d->OverlayChanged, 0);
    const Bytes first = ZylTest::ReadAll(path("a.oly"));
    // The empty size grows only by the three texts: "Hanning" (7 bytes), "room\xe9" (5) and "third
    // line" (10).
    ASSERT_EQ(first.size(), Overlay::EmptyOverlayFileBytes + 7 + 5 + 10);

    // Set 1 record 0 carries "Hanning" (7 bytes), so set 1 record 1 starts 7 late.
    EXPECT_EQ(int32At(first, 272), 1);
    // The curve count sits at 272, just before the sets that start at 276. Set 1's header holds
    // the window text as a two-byte length at +12, followed by its bytes from +14.
    const std::size_t header = recordAt(1, 0);
    EXPECT_EQ(int16At(first, header + 12), 7);
    EXPECT_EQ(std::string(first.begin() + header + 14, first.begin() + header + 21), "Hanning");
    const std::size_t rec = recordAt(1, 1) + 7;
    // The curve record holds its point count at +14 and its reserved word at +18.
    EXPECT_EQ(int32At(first, rec + 14), 3);
    EXPECT_EQ(int32At(first, rec + 18), 77);
    // The title's length field is the last two bytes of an 8032-byte record whose texts are empty.
    const std::size_t title = rec + 8030;
    EXPECT_EQ(int16At(first, title), 5);
    // The text starts 2 bytes after its length. Byte 4 of "room\xe9" is stored as the single byte
    // 0xe9.
    EXPECT_EQ(first[title + 6], 0xe9);
    const std::size_t info = kInfoAt + 12;
    EXPECT_EQ(int16At(first, info + 6), 10);              // line 3 after three empty lines
    EXPECT_EQ(int32At(first, first.size() - 18 + 2), 31); // phase group last

    // Fields the file does not hold get values first, so the checks below can tell that reading
    // leaves them alone.
    auto back = std::make_unique<OverlayDocument>();
    back->FileConfig.LinearGateTime = 99.0f;
    back->OverlaySampleFrequency = 44100;
    back->Buttons.MeasNewCurve = true;
    const auto result = Overlay::ReadOverlayFile(path("a.oly"), *back);
    ASSERT_TRUE(result.ok);
    EXPECT_FALSE(result.earlierLayout);
    // Reading an overlay shows view 1.
    EXPECT_EQ(back->GraphShown, 1);
    EXPECT_EQ(back->OverlayCurves[1][1].Title, "room\xe9");
    // Reading leaves what the file does not hold.
    EXPECT_EQ(back->FileConfig.LinearGateTime, 99.0f);
    EXPECT_EQ(back->OverlaySampleFrequency, 44100);
    EXPECT_TRUE(back->Buttons.MeasNewCurve);
    // Re-encoding what was read gives the written file byte for byte.
    EXPECT_EQ(Overlay::EncodeOverlayFile(*back), first);
}

TEST_F(OverlayFiles, DamagedFilesAreRefusedAndChangeNothing)
{
    auto d = newOverlay();
    d->FormInfo[0] = "kept";
    // Each case damages its own copy of this one good file.
    const Bytes good = Overlay::EncodeOverlayFile(*d);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* cause;
    };
    const Case cases[] = {
        {"curve count 9", [](Bytes& b) { putInt32(b, 272, 9); }, "The curve count 9 is outside 0..8."},
        {"curve count -1", [](Bytes& b) { putInt32(b, 272, -1); }, "The curve count -1 is outside 0..8."},
        {"header count 9", [](Bytes& b) { putInt32(b, recordAt(2, 0), 9); },
         "The curve count of the fractional-octave curve set is out of range."},
        {"counted point count 1002",
         [](Bytes& b) {
             // The header count is set to 1 first so that record 1 is a counted curve. Only then
             // is its point count of 1002 held against the 1001 limit.
             putInt32(b, recordAt(3, 0), 1);
             putInt32(b, recordAt(3, 1) + 14, 1002);
         },
         "A curve of the low-frequency curve set has more than 1001 points."},
        {"text past the end",
         [](Bytes& b) {
             // Record 8 of set 6 is the last record of all, and its title length is the two bytes
             // at +8030. Bytes 0xff, 0x7f give 32767, far past the file's end.
             b[recordAt(6, 8) + 8030] = 0xff;
             b[recordAt(6, 8) + 8031] = 0x7f;
         },
         "A curve of the phase curve set holds a text of 32767 bytes past the end of the file."},
        {"negative header count", [](Bytes& b) { putInt32(b, recordAt(5, 0), -1); },
         "The curve count of the energy-time curve set is out of range."},
        {"cut inside the sets", [](Bytes& b) { b.resize(recordAt(4, 2) + 100); },
         "The file is cut short in the reverberation curve set."},
        {"cut inside the information lines", [](Bytes& b) { b.resize(kInfoAt + 5); },
         "Information line 1 holds a text of 4 bytes past the end of the file."},
        {"cut between the information lines", [](Bytes& b) { b.resize(kInfoAt + 6 + 2 + 1); },
         "The file is cut short in information line 3."},
        // Read as signed, 60000 was -5536: an empty line and the axis
        // groups shifted into nonsense.
        {"last information line of 60000 bytes",
         [](Bytes& b) {
             b[kInfoAt + 4 + 2 + 2 * 9] = 0x60;
             b[kInfoAt + 4 + 2 + 2 * 9 + 1] = 0xea;
         },
         "Information line 11 holds a text of 60000 bytes past the end of the file."},
        {"cut inside the axis groups", [](Bytes& b) { b.resize(kAxesAt + 4 + 40); },
         "The file is cut short in its axis groups."},
        {"empty", [](Bytes& b) { b.clear(); }, "The file is empty."},
        // A measurement file read as one: whatever follows.
        {"bytes after the axis groups", [](Bytes& b) { b.resize(b.size() + 3); },
         "It is not an overlay file: 3 bytes follow its axis groups, where an overlay file ends."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes file = good;
        c.damage(file);
        // The target holds content of its own before each read, so the check after a refusal can
        // show that it was not touched.
        auto target = newOverlay();
        target->FormInfo[0] = "before";
        target->CurveCount = 2;
        target->OverlayCurves[0][0].CurveCount = 2;
        const Bytes before = Overlay::EncodeOverlayFile(*target);
        // Set after before was taken, so it plays no part in the comparison.
        target->OverlayChanged = 1;
        const auto result = Overlay::DecodeOverlayFile(file, *target);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.message.isEmpty());
        EXPECT_EQ(result.cause.toStdString(), c.cause);
        // A refused file changes nothing the encoder writes: reading is all or nothing.
        EXPECT_EQ(Overlay::EncodeOverlayFile(*target), before);
    }
    // An uncounted record's point count is carried, not refused.
    Bytes uncounted = good;
    // The good file's set-3 header counts no curves, so record 5 lies past the count and its point
    // count is kept as read.
    putInt32(uncounted, recordAt(3, 5) + 14, 5000);
    auto target = newOverlay();
    EXPECT_TRUE(Overlay::DecodeOverlayFile(uncounted, *target).ok);
}

// A measurement file is no overlay file, though the samples near its
// impulse's start pass for a curve count and empty curve sets.
TEST_F(OverlayFiles, AMeasurementFileIsRefused)
{
    const QString measurement = fixture(QStringLiteral("near wall.zyl"));
    auto target = newOverlay();
    target->FormInfo[0] = "before";
    // The cause is matched by its opening words, and FormInfo[0] shows the target was left alone.
    const auto result = Overlay::ReadOverlayFile(measurement, *target);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.cause.contains(QStringLiteral("It is not an overlay file"))) << result.cause.toStdString();
    EXPECT_EQ(target->FormInfo[0], "before");
}

// Paths that hold no overlay file say why, as a measurement file's do: the
// message stays, the cause comes with it.
TEST_F(OverlayFiles, UnreadablePathsAreRefusedWithTheirCause)
{
    const std::vector<ZylTest::UnreadablePath> paths = ZylTest::MakeUnreadablePaths(m_dir.path());
    const QString largest = QString::number(Overlay::LargestOverlayFileBytes);
    // Each cause is matched against the end of the text, in the order MakeUnreadablePaths returns
    // its paths. Only the third, the too-large file, names the size limit.
    const QStringList causes = {"it is not a regular file", "it is not a regular file",
                                "it is larger than " + largest + " bytes", "Too many levels of symbolic links"};
    // What could not be opened is not said to be no overlay file.
    const std::vector<bool> unopened = {true, true, false, true};
    // Guards the indexing into causes and unopened below.
    ASSERT_EQ(paths.size(), static_cast<std::size_t>(causes.size()));
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i].name);
        auto target = newOverlay();
        target->FormInfo[0] = "before";
        const auto result = Overlay::ReadOverlayFile(paths[i].path, *target);
        EXPECT_FALSE(result.ok);
        // The third path could be opened, so it gets the refused message rather than the unopened
        // one.
        EXPECT_EQ(result.message, unopened[i] ? Overlay::OverlayFileUnopenedMessage(paths[i].path)
                                              : Overlay::OverlayFileRefusedMessage(paths[i].path));
        EXPECT_TRUE(result.cause.contains(paths[i].path)) << result.cause.toStdString();
        EXPECT_TRUE(result.cause.endsWith(causes[static_cast<qsizetype>(i)])) << result.cause.toStdString();
        EXPECT_EQ(target->FormInfo[0], "before");
    }
}

// Texts of 32768..65535 bytes come back whole; a longer one is not written.
TEST_F(OverlayFiles, TextsUpTo65535BytesAreKeptAndLongerOnesAreNotWritten)
{
    auto d = newOverlay();
    // 50000 and 65535 both exceed 32767, so they come back whole only if the two-byte length is
    // read unsigned.
    d->FormInfo[3] = std::string(50000, 'f');
    d->OverlayCurves[1][0].Title = std::string(65535, 't');
    const Bytes file = Overlay::EncodeOverlayFile(*d);
    auto back = newOverlay();
    ASSERT_TRUE(Overlay::DecodeOverlayFile(file, *back).ok);
    EXPECT_EQ(back->FormInfo[3], d->FormInfo[3]);
    EXPECT_EQ(back->OverlayCurves[1][0].Title, d->OverlayCurves[1][0].Title);

    const QString at = path("long.oly");
    // A good file is written first, so the failed write below can be shown to leave it in place.
    ASSERT_TRUE(Overlay::WriteOverlayFile(*d, at));
    // 70000 is more than the 65535 a two-byte length can hold.
    d->FormInfo[4] = std::string(70000, 'x');
    d->OverlayChanged = 1;
    QString error;
    EXPECT_FALSE(Overlay::WriteOverlayFile(*d, at, &error));
    EXPECT_EQ(error, "Cannot write " + at +
                         ": A text of 70000 bytes is longer than the 65535 bytes a file can "
                         "hold for it.");
    // The failed write keeps the changed flag set and leaves the earlier file's bytes on disk.
    EXPECT_EQ(d->OverlayChanged, 1);
    EXPECT_EQ(ZylTest::ReadAll(at), file);
}

TEST_F(OverlayFiles, AFileEndingAfterTheInformationLinesOpensWithDefaultViews)
{
    auto d = newOverlay();
    d->ViewRecords[1].UpperX = 5000;
    d->CurveCount = 0;
    d->FormInfo[2] = "line two";
    Bytes file = Overlay::EncodeOverlayFile(*d);
    // The 144 bytes are the eight 18-byte axis groups, so the file now ends right after its
    // information lines.
    file.resize(file.size() - 144);
    auto back = newOverlay();
    // These values belong to the target itself, to show that the views are reset rather than kept.
    back->ViewRecords[3].UpperX = 999;
    back->GraphShown = 4;
    const auto result = Overlay::DecodeOverlayFile(file, *back);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.earlierLayout);
    EXPECT_EQ(back->FormInfo[2], "line two");
    // The 5000 that was written went out with the axis groups, and the default 20000 takes its
    // place.
    EXPECT_EQ(back->ViewRecords[1].UpperX, 20000);
    // SetAllAxisLimits acted on the view shown while reading (4): 20..20000.
    EXPECT_EQ(back->ViewRecords[3].UpperX, 20000);
    EXPECT_EQ(back->GraphShown, 1);
}

// An overlay opened as a measurement (File > Open, or added as a curve) is
// refused as what it is, in the current and the earlier layout, empty or
// with eight curves and long lines; the overlay reader itself opens it.
TEST_F(OverlayFiles, AnOverlayOpenedAsAMeasurementIsRefusedAsAnOverlay)
{
    auto full = newOverlay();
    const QString a = fixture(QStringLiteral("room.zyl"));
    // Eight added curves fill the overlay. The 35000-byte line below is longer than a signed
    // two-byte length allows.
    for (int i = 0; i < 8; ++i)
        ASSERT_EQ(Overlay::AddOverlayFile(*full, a), AddOutcome::Added);
    full->FormInfo[9] = std::string(70000 / 2, 'x');
    struct Case {
        const char* name;
        Bytes file;
    };
    // The earlier layout is the current one without its 144 bytes of axis groups.
    Bytes earlier = Overlay::EncodeOverlayFile(*newOverlay());
    earlier.resize(earlier.size() - 144);
    const Case cases[] = {
        {"empty", Overlay::EncodeOverlayFile(*newOverlay())},
        {"eight curves", Overlay::EncodeOverlayFile(*full)},
        {"earlier layout", earlier},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto back = newOverlay();
        // Each form is first shown to be a valid overlay, so the refusal below comes from the
        // measurement reader alone.
        ASSERT_TRUE(Overlay::DecodeOverlayFile(c.file, *back).ok);
        // Both settings of stopAfterSequentialFlag must refuse the file the same way.
        for (bool prefix : {false, true}) {
            Zyl::MeasurementReadOptions options;
            options.stopAfterSequentialFlag = prefix;
            auto doc = std::make_unique<MeasurementDocument>();
            const auto result = Zyl::DecodeMeasurementFile(c.file, *doc, options);
            EXPECT_FALSE(result.ok);
            EXPECT_EQ(result.message, "Error 2951");
            EXPECT_EQ(result.cause.toStdString(),
                      "It is not a measurement file: it is an overlay file, which Overlay > Open reads.");
        }
    }
    // A damaged overlay is no overlay: the measurement reader's own cause.
    Bytes damaged = Overlay::EncodeOverlayFile(*newOverlay());
    // A curve count of 9 makes the bytes no valid overlay, so the measurement reader does not call
    // them one and gives its own cause.
    putInt32(damaged, 272, 9);
    auto doc = std::make_unique<MeasurementDocument>();
    EXPECT_EQ(Zyl::DecodeMeasurementFile(damaged, *doc).cause.toStdString(),
              "The file is cut short in the fractional-octave curve set.");
}

// --- adding files -------------------------------------------------------------

TEST_F(OverlayFiles, AddingFilesFollowsTheRules)
{
    auto d = newOverlay();
    // A path with no file behind it is refused with the system's cause and adds nothing.
    EXPECT_EQ(Overlay::AddOverlayFile(*d, path("first.zyl")), AddOutcome::FileRefused);
    EXPECT_EQ(m_messages.texts().value(0), QStringLiteral("Error 5219"));
    EXPECT_TRUE(m_messages.details().value(0).endsWith("No such file or directory"));
    EXPECT_EQ(d->CurveCount, 0);

    // A rate and factor that File > Open replaces (44100 Hz, factor 1) are
    // refused here with the cause: added, the curve was analysed at 15 Hz.
    Fixture odd;
    auto oddDoc = OverlayTest::fixtureDocument(odd);
    oddDoc->FormSampleFrequency = 15;
    oddDoc->FormDownSampleFactor = -1054867456;
    ASSERT_TRUE(Zyl::WriteMeasurementFile(*oddDoc, path("odd.zyl")));
    m_messages.clear();
    EXPECT_EQ(Overlay::AddOverlayFile(*d, path("odd.zyl")), AddOutcome::FileRefused);
    EXPECT_EQ(m_messages.texts(), QStringList{"Error 5219"});
    EXPECT_EQ(m_messages.details(), QStringList{"The stored sample rate of 15 Hz is neither 44100 nor 48000 Hz."});
    EXPECT_EQ(d->CurveCount, 0);
    // Nothing of a refused file reaches the overlay, not even its rate.
    EXPECT_EQ(d->OverlaySampleFrequency, 0);

    // The curve title is "room" while FormInfo[1] keeps the whole file name, so here the title
    // stops at the first dot.
    const QString a = fixture(QStringLiteral("room.one.zyl"));
    ASSERT_EQ(Overlay::AddOverlayFile(*d, a), AddOutcome::Added);
    EXPECT_EQ(d->CurveCount, 1);
    EXPECT_TRUE(d->Buttons.MeasNewCurve);
    EXPECT_EQ(d->OverlayChanged, 1);
    EXPECT_EQ(d->OverlayCurves[0][1].Title, "room");
    EXPECT_EQ(d->FormInfo[1], "room.one.zyl");
    for (int i = 2; i <= 7; ++i)
        EXPECT_EQ(d->FormInfo[static_cast<std::size_t>(i)], "    ");
    EXPECT_EQ(d->OverlayConfig.MicCalibrated, 1);
    // Every stored set except 4, the reverberation set, gets the curve.
    for (int k : {0, 1, 2, 3, 5, 6})
        EXPECT_EQ(d->OverlayCurves[static_cast<std::size_t>(k)][0].CurveCount, 1) << k;

    // A one-channel second file at rate 0 and factor 0: 44100 and 1, its
    // stored reference with the pulse at 50 ms of 44100 Hz; the phase
    // button goes and stays off.
    Fixture one;
    one.twoChannel = 0;
    one.fs = 44100;
    Bytes bytes = [&] {
        auto doc = OverlayTest::fixtureDocument(one);
        return Zyl::EncodeMeasurementFile(*doc);
    }();
    // The rate and the factor are found by counting fixed block sizes back from the end of the
    // encoded measurement file.
    const std::size_t tail = bytes.size() - 19 - 24 - 144 - 12 - 24;
    putInt32(bytes, tail, 0);     // rate
    putInt32(bytes, tail + 4, 0); // factor
    ZylTest::WriteRaw(path("mono.zyl"), bytes);
    ASSERT_EQ(Overlay::AddOverlayFile(*d, path("mono.zyl")), AddOutcome::Added);
    EXPECT_EQ(d->OverlaySampleFrequency, 44100);
    EXPECT_EQ(d->OverlayDownSampleFactor, 1);
    // 50 ms at 44100 Hz is sample 2205. Sample 2400, the same time at 48000 Hz, holds nothing.
    EXPECT_EQ(d->ReferenceSamples[2205], 30000);
    EXPECT_EQ(d->ReferenceSamples[2400], 0);
    EXPECT_FALSE(d->Buttons.MeasNewCurve);
    EXPECT_FALSE(d->Buttons.SNBut);
    EXPECT_EQ(d->FormInfo[2], "mono.zyl");

    // A test-CD file: the reference becomes one pulse of 15000.
    Fixture cd;
    cd.fromCd = 1;
    ASSERT_EQ(Overlay::AddOverlayFile(*d, fixture(QStringLiteral("cd.zyl"), cd)), AddOutcome::Added);
    // A test-CD reference puts its pulse of 15000 at sample 2400, and the phase button stays off.
    EXPECT_EQ(d->ReferenceSamples[2400], 15000);
    EXPECT_TRUE(d->Buttons.SNBut == false);

    // A down-sampled file disables the linear and energy-time buttons.
    Fixture low;
    low.dsf = 64;
    ASSERT_EQ(Overlay::AddOverlayFile(*d, fixture(QStringLiteral("low.zyl"), low)), AddOutcome::Added);
    EXPECT_FALSE(d->Buttons.LinFreqResp);
    EXPECT_FALSE(d->Buttons.ETCBut);
    // A later ordinary file does not turn the linear button back on.
    ASSERT_EQ(Overlay::AddOverlayFile(*d, a), AddOutcome::Added);
    EXPECT_FALSE(d->Buttons.LinFreqResp);

    for (int i = d->CurveCount; i < 8; ++i)
        ASSERT_EQ(Overlay::AddOverlayFile(*d, a), AddOutcome::Added);
    m_messages.clear();
    // A snapshot of the full overlay; neither refusal below may change it.
    const Bytes eight = Overlay::EncodeOverlayFile(*d);
    EXPECT_EQ(Overlay::AddOverlayFile(*d, a), AddOutcome::Full);
    std::vector<std::int16_t> pulse(Overlay::SampleCount, 0);
    EXPECT_EQ(Overlay::AddNewMeasuredCurve(*d, pulse, pulse), AddOutcome::Full);
    // The file refusal and the measured-curve refusal give one message each, and the first is
    // shown under the warning title.
    EXPECT_EQ(m_messages.texts(), (QStringList{QStringLiteral("Overlay curve number cannot exceed 8"),
                                               QStringLiteral("Error: Overlay curve number cannot exceed 8")}));
    EXPECT_EQ(m_messages.shown()[0].title, Zyl::WarningTitle);
    EXPECT_EQ(Overlay::EncodeOverlayFile(*d), eight);
}

TEST_F(OverlayFiles, AFailedAnalysisLeavesTheOverlayAsItWas)
{
    const QString a = fixture(QStringLiteral("a.zyl"));
    // Six analysis steps, 2231 to 2236, are made to fail in turn through the fault hook.
    for (int step = 2231; step <= 2236; ++step) {
        SCOPED_TRACE(step);
        auto d = newOverlay();
        ASSERT_EQ(Overlay::AddOverlayFile(*d, a), AddOutcome::Added);
        d->OverlayChanged = 0;
        d->FormInfo[1] = "own";
        const Bytes before = Overlay::EncodeOverlayFile(*d);
        // This copy covers the fields the encoder does not write: FileConfig, the sample rate and
        // the buttons.
        const OverlayDocument copy = *d;
        m_messages.clear();
        Overlay::AddHooks hooks;
        // The hook throws only at the chosen step; every other step runs as usual.
        hooks.fault = [step](AnalysisStep s) {
            if (static_cast<int>(s) == step)
                throw std::runtime_error("library");
        };
        EXPECT_EQ(Overlay::AddOverlayFile(*d, a, hooks), AddOutcome::AnalysisFailed);
        // The message names the failing step, for example "error 2233" for step 2233.
        EXPECT_EQ(m_messages.texts(), QStringList{QStringLiteral("error %1").arg(step)});
        // Nothing of the second file stays behind: the encoded overlay, the count and the changed
        // flag are all as they were.
        EXPECT_EQ(Overlay::EncodeOverlayFile(*d), before);
        EXPECT_EQ(d->CurveCount, 1);
        EXPECT_EQ(d->FileConfig, copy.FileConfig);
        EXPECT_EQ(d->OverlaySampleFrequency, copy.OverlaySampleFrequency);
        EXPECT_EQ(d->Buttons, copy.Buttons);
        EXPECT_EQ(d->OverlayChanged, 0);
        std::vector<std::int16_t> pulse(Overlay::SampleCount, 0);
        // A measured curve that fails at the same step also leaves the count at 1.
        EXPECT_EQ(Overlay::AddNewMeasuredCurve(*d, pulse, pulse, hooks), AddOutcome::AnalysisFailed);
        EXPECT_EQ(d->CurveCount, 1);
    }
}

TEST_F(OverlayFiles, ARefusedLowFrequencyCurveLeavesAGapRecordNotAShift)
{
    // Sequential files allow 700 ms: a spacing of -100 with the 500 ms
    // gate gives 775 and is refused.
    Fixture seq;
    seq.sequential = 1;
    seq.settings = [](MeasurementConfig& c) {
        // After the first file the overlay's gate reads 500 ms, not the 800 ms set here.
        c.LowFreqGateTime = 800.0f;
        c.LowFreqSliceSpacing = -100.0f;
    };
    auto d = newOverlay();
    ASSERT_EQ(Overlay::AddOverlayFile(*d, fixture(QStringLiteral("s1.zyl"), seq)), AddOutcome::Added);
    EXPECT_EQ(d->OverlayConfig.LowFreqGateTime, 500.0f);
    // The refused low-frequency curve leaves that set's count at 0, while the file itself is still
    // added.
    EXPECT_EQ(d->OverlayCurves[3][0].CurveCount, 0);
    // Only the first 40 characters of the refusal message are compared.
    EXPECT_EQ(m_messages.texts().value(0).left(40), QStringLiteral("SliceSpacing, Number of Slices, GateTime"));
    ASSERT_EQ(Overlay::AddOverlayFile(*d, fixture(QStringLiteral("s2.zyl"), seq)), AddOutcome::Added);
    EXPECT_EQ(d->OverlayCurves[3][0].CurveCount, 0);

    // A file that is not sequential passes: its curve is number 3, after two
    // empty records under the titles of 1 and 2.
    ASSERT_EQ(Overlay::AddOverlayFile(*d, fixture(QStringLiteral("n3.zyl"))), AddOutcome::Added);
    const auto& lf = d->OverlayCurves[3];
    // The third file is curve 3. Records 1 and 2 keep the refused files' titles with no points, so
    // curve numbers line up across the sets.
    ASSERT_EQ(lf[0].CurveCount, 3);
    EXPECT_EQ(lf[1].Title, "s1");
    EXPECT_EQ(lf[1].PointCount, 0);
    EXPECT_EQ(lf[2].Title, "s2");
    EXPECT_EQ(lf[3].Title, "n3");
    EXPECT_GT(lf[3].PointCount, 0);
    EXPECT_EQ(lf[3].Slot, 3);

    // Deleting curve 2 removes it from every set that holds it.
    EXPECT_EQ(Overlay::DeleteOverlayCurve(*d, 2), 1);
    EXPECT_EQ(d->CurveCount, 2);
    EXPECT_EQ(d->OverlayCurves[3][2].Title, "n3");
    EXPECT_EQ(d->OverlayCurves[0][2].Title, "n3");
    // A set nothing fed stays empty: no energy-time flag -> none.
}

TEST_F(OverlayFiles, DeleteAndUpdateActOnCountedCurvesOnly)
{
    auto d = newOverlay();
    const QString a = fixture(QStringLiteral("a.zyl"));
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Overlay::AddOverlayFile(*d, a), AddOutcome::Added);
    m_messages.clear();
    const Bytes before = Overlay::EncodeOverlayFile(*d);
    // 0 and 4 fall outside curves 1..3, and 9 and -1 fall outside any count. None of them changes
    // anything or shows a message.
    for (int k : {0, 4, 9, -1}) {
        SCOPED_TRACE(k);
        EXPECT_EQ(Overlay::DeleteOverlayCurve(*d, k), 0);
        EXPECT_FALSE(Overlay::UpdateOverlay(*d, k, "x", 3.0f));
    }
    EXPECT_TRUE(m_messages.texts().isEmpty());
    EXPECT_EQ(Overlay::EncodeOverlayFile(*d), before);
    // Titles out of range read as empty.
    EXPECT_EQ(Overlay::GetTitle(*d, 9), "");
    EXPECT_EQ(Overlay::GetTitle(*d, -1), "");

    // The linear, fractional-octave and low-frequency views shift their own set; others retitle only.
    struct Case {
        int view;
        int set; // shifted, -1 none
    };
    // Views 1, 6 and 7 shift no set. View 2 shifts set 1, view 3 shifts set 2 and view 4 shifts
    // set 3.
    for (const Case& c : {Case{1, -1}, Case{2, 1}, Case{3, 2}, Case{4, 3}, Case{6, -1}, Case{7, -1}}) {
        SCOPED_TRACE(c.view);
        // Each case updates a fresh copy, so one view's shift is measured against the untouched d.
        auto e = std::make_unique<OverlayDocument>(*d);
        e->GraphShown = c.view;
        ASSERT_TRUE(Overlay::UpdateOverlay(*e, 2, "new", 1.5f));
        for (int s : {0, 1, 2, 3, 5, 6}) {
            const auto& was = d->OverlayCurves[static_cast<std::size_t>(s)][2];
            const auto& now = e->OverlayCurves[static_cast<std::size_t>(s)][2];
            EXPECT_EQ(now.Title, "new");
            // Point 10 rises by exactly 1.5 in the shifted set and stays put in the others, while
            // every set gets the new title.
            EXPECT_FLOAT_EQ(now.Level[10] - was.Level[10], s == c.set ? 1.5f : 0.0f) << s;
        }
        EXPECT_EQ(Overlay::GetTitle(*e, 2), "new");
    }
    // Curve 3 is counted, so deleting it reports 1 and leaves two curves.
    EXPECT_EQ(Overlay::DeleteOverlayCurve(*d, 3), 1);
    EXPECT_EQ(d->CurveCount, 2);
}

TEST_F(OverlayFiles, AMeasuredCurveTakesTheWholePairAndItsNumber)
{
    auto d = newOverlay();
    ASSERT_EQ(Overlay::AddOverlayFile(*d, fixture(QStringLiteral("a.zyl"))), AddOutcome::Added);
    // A short pair: nothing of the file stays behind it.
    std::vector<std::int16_t> mic(1000, 0), ref(1000, 0);
    // The pair is 1000 samples, shorter than the document's buffers, and one marked sample shows
    // where it lands.
    mic[500] = 100;
    ASSERT_EQ(Overlay::AddNewMeasuredCurve(*d, mic, ref), AddOutcome::Added);
    // Samples past the pair's end read 0 in both buffers, so none of the file's samples remain.
    EXPECT_EQ(d->SystemSamples[500], 100);
    EXPECT_EQ(d->SystemSamples[2400], 0);
    EXPECT_EQ(d->ReferenceSamples[2400], 0);
    // A measured curve's title is its number with a leading space, and its information line is
    // four spaces.
    EXPECT_EQ(d->OverlayCurves[1][2].Title, " 2");
    EXPECT_EQ(d->FormInfo[2], "    ");
    EXPECT_TRUE(d->Buttons.MeasNewCurve); // a measured curve leaves it
}

// --- settings -----------------------------------------------------------------

TEST(OverlaySettings, CheckGateTimeLimits)
{
    Zyl::RecordingMessages messages;
    struct Case {
        int sequential;
        float t;
        const char* result;
        bool message;
    };
    // Sequential 1 allows up to 700 ms and 0 up to 3000 ms, while 2 takes 9000 ms. 775 ms passes
    // when the file is not sequential.
    const Case cases[] = {
        {1, 700.0f, "0", false}, {1, 700.5f, "1", true},   {0, 3000.0f, "0", false},
        {0, 3001.0f, "1", true}, {2, 9000.0f, "0", false}, {0, 775.0f, "0", false},
    };
    for (const Case& c : cases) {
        messages.clear();
        // The result is the text "0" when the value is accepted and "1" when it is refused, and
        // one message is shown exactly when it is refused.
        EXPECT_EQ(Overlay::CheckGateTime(c.sequential, c.t), QString::fromLatin1(c.result)) << c.t;
        EXPECT_EQ(messages.shown().size(), c.message ? 1u : 0u) << c.t;
    }
}

TEST(OverlaySettings, TheFirstFileKeepsOneFractionAndOneEnergyTimeCurve)
{
    struct Case {
        const char* name;
        std::function<void(MeasurementConfig&)> set;
        std::function<void(const MeasurementConfig&)> check;
        const char* logTitle;
        const char* etcTitle;
    };
    const Case cases[] = {
        {"psycho clears the fractions",
         [](MeasurementConfig& c) {
             c.PsycOnOff = 1;
             c.OneThird = 1;
             c.OneSixth = 1;
             c.ETCTwo = 1;
             c.ETCOne = 1;
         },
         [](const MeasurementConfig& c) {
             // With psycho on, no fraction is kept, and of the ETC flags only ETCOne remains.
             EXPECT_EQ(c.PsycOnOff, 1);
             EXPECT_EQ(c.OneThird + c.OneSixth, 0);
             EXPECT_EQ(c.ETCOne, 1);
             EXPECT_EQ(c.ETCTwo, 0);
         },
         "Fractional Oct Response", "Schroeder Plot"},
        {"first fraction stays",
         [](MeasurementConfig& c) {
             c.OneSixth = 1;
             c.OneTwelfth = 1;
             c.ETCFour = 1;
             c.ETCFive = 1;
         },
         [](const MeasurementConfig& c) {
             // Of two fractions and two ETC bands, only the first set of each stays.
             EXPECT_EQ(c.OneSixth, 1);
             EXPECT_EQ(c.OneTwelfth, 0);
             EXPECT_EQ(c.ETCFour, 1);
             EXPECT_EQ(c.ETCFive, 0);
         },
         "1/6 Octave Response", "2 KHz - 4 KHz ETC"},
        {"nothing set", [](MeasurementConfig&) {},
         [](const MeasurementConfig& c) { EXPECT_EQ(c.PsycOnOff + c.OneThird + c.ETCFull, 0); },
         "Fractional Oct Response", "Energy Time Curves"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = newOverlay();
        d->OverlaySampleFrequency = 48000;
        // These values show what SetOverlayConfiguration copies, forces or drops. TwoChannel 0
        // comes out as 1, LowFreqSliceNum 3 as 0, LinearGateTime 15 is copied and Aperature 5 is
        // not.
        d->FileConfig.TwoChannel = 0;
        d->FileConfig.LowFreqSliceNum = 3;
        d->FileConfig.LinearGateTime = 15.0f;
        d->FileConfig.Aperature = 5.0f; // not copied
        // A stray reference sample, expected to be cleared. The reference becomes one pulse of
        // 30000 at sample 2400, which is 50 ms at 48000 Hz.
        d->ReferenceSamples[100] = 5;
        // Each case sets its flags in FileConfig before the configuration is taken over.
        c.set(d->FileConfig);
        Overlay::SetOverlayConfiguration(*d);
        Overlay::SetViewTitlesFromConfiguration(*d);
        c.check(d->OverlayConfig);
        EXPECT_EQ(d->OverlayConfig.TwoChannel, 1);
        EXPECT_EQ(d->OverlayConfig.MicCalibrated, 1);
        EXPECT_EQ(d->OverlayConfig.LowFreqSliceNum, 0);
        EXPECT_EQ(d->OverlayConfig.LinearGateTime, 15.0f);
        EXPECT_EQ(d->OverlayConfig.Aperature, 0.0f);
        EXPECT_EQ(d->ReferenceSamples[100], 0);
        EXPECT_EQ(d->ReferenceSamples[2400], 30000);
        // The titles follow the kept flags; with no fraction set, the generic fractional-octave
        // title appears.
        EXPECT_EQ(d->ViewRecords[2].Title, c.logTitle);
        EXPECT_EQ(d->ViewRecords[5].Title, c.etcTitle);
    }
}

TEST(OverlayView, LimitTablesAndViewTitles)
{
    struct Case {
        int view;
        bool all;
        int record; // -1: nothing changes
        std::int16_t log;
        std::int32_t ly, uy;
    };
    // Each row gives the view code, whether SetAllAxisLimits is used, the record that should
    // change (-1 for none), and the log flag and Y limits expected there.
    const Case cases[] = {
        {1, false, 0, 0, -100, 100}, {1, true, -1, 0, 0, 0},       {2, false, 1, -1, 5, 50}, {3, false, 2, -1, 5, 50},
        {3, true, 2, -1, 5, 50},     {4, false, 3, 0, 5, 50},      {5, false, -1, 0, 0, 0},  {5, true, 4, -1, 5, 50},
        {6, true, 5, 0, 5, 50},      {7, false, 6, -1, -180, 180}, {10, false, 7, 0, 5, 50}, {8, false, -1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // The trace is view × 10 + all, for example 31 for view 3 with all limits.
        SCOPED_TRACE(c.view * 10 + c.all);
        auto d = newOverlay();
        const ViewRecordArray before = d->ViewRecords;
        d->GraphShown = c.view;
        // Both calls are given 30..3000 along x and 5..50 along y.
        if (c.all)
            Overlay::SetAllAxisLimits(*d, 30, 3000, 5, 50, true);
        else
            Overlay::SetAxisLimits(*d, 30, 3000, 5, 50, true);
        for (int k = 0; k < 8; ++k) {
            const ViewRecord& r = d->ViewRecords[static_cast<std::size_t>(k)];
            // Records other than the target must keep their UpperX; the target is then checked in
            // full.
            if (k != c.record) {
                EXPECT_EQ(r.UpperX, before[static_cast<std::size_t>(k)].UpperX) << k;
                continue;
            }
            EXPECT_EQ(r.LogX, c.log);
            EXPECT_EQ(r.LowerX, 30);
            // Views 1 and 7 keep Y limits of their own, -100..100 and -180..180, whatever is
            // passed.
            EXPECT_EQ(r.LowerY, c.ly);
            EXPECT_EQ(r.UpperY, c.uy);
            // In rows with no target this line is never reached, so CurrentView goes unchecked
            // there.
            EXPECT_EQ(d->CurrentView.UpperX, 3000);
        }
    }
    auto d = newOverlay();
    d->GraphShown = 7;
    d->ViewRecords[6].LowerY = 3;
    // View 7's lower Y reads -180 even though its record holds 3.
    EXPECT_EQ(Overlay::LowerY(*d), -180);
    d->OverlayConfig.ETCTwo = 1;
    d->OverlayConfig.OneSixth = 1;
    d->GraphShown = 6;
    // With ETCTwo and OneSixth set, views 6 and 3 take their titles from those flags.
    ASSERT_TRUE(Overlay::LoadGraphics(*d));
    EXPECT_EQ(d->CurrentView.Title, "500 Hz - 1 KHz ETC");
    d->GraphShown = 3;
    ASSERT_TRUE(Overlay::LoadGraphics(*d));
    EXPECT_EQ(d->CurrentView.Title, "1/6 Octave Frequency Response");
    d->GraphShown = 7; // TwoChannel 0: nothing shown
    EXPECT_FALSE(Overlay::LoadGraphics(*d));
    EXPECT_EQ(d->CurrentView.Title, "1/6 Octave Frequency Response");
}

// --- the analyses on the echo fixture -------------------------------------------

class OverlayAnalyses : public OverlayFiles {
protected:
    std::unique_ptr<OverlayDocument> overlayOf(const Fixture& f)
    {
        auto d = newOverlay();
        // EXPECT is used rather than ASSERT because gtest's fatal assertions work only in
        // functions that return void.
        EXPECT_EQ(Overlay::AddOverlayFile(*d, fixture(QStringLiteral("f.zyl"), f)), AddOutcome::Added);
        return d;
    }
    static std::pair<float, float> rangeIn(const CurveRecord& r, float lo, float hi)
    {
        // Starts from 1e9 and -1e9, so a window with no points returns that pair and any
        // difference taken from it is huge.
        float mn = 1e9f, mx = -1e9f;
        for (int i = 0; i < r.PointCount; ++i) {
            // Points outside [lo, hi] along x are skipped, and both ends are included.
            if (r.X[static_cast<std::size_t>(i)] < lo || r.X[static_cast<std::size_t>(i)] > hi)
                continue;
            mn = std::min(mn, r.Level[static_cast<std::size_t>(i)]);
            mx = std::max(mx, r.Level[static_cast<std::size_t>(i)]);
        }
        return {mn, mx};
    }
};

TEST_F(OverlayAnalyses, TheEchoFixtureGivesItsKnownCurves)
{
    auto d = overlayOf({});
    const CurveRecord& lin = d->OverlayCurves[1][1];
    ASSERT_EQ(lin.PointCount, 1000);
    EXPECT_EQ(d->OverlayCurves[1][0].GateWindow, "Rectangular");
    const auto [mn, mx] = rangeIn(lin, 1000.0f, 10000.0f);
    // 20·log10(3) ≈ 9.54 dB is the peak-to-dip ratio of a comb whose echo has half the direct
    // amplitude: (1 + 0.5)/(1 − 0.5) = 3.
    EXPECT_NEAR(mx - mn, 20.0 * std::log10(3.0), 0.1);
    EXPECT_NEAR(mx, 100.0f, 0.002);
    // Local maxima lie at whole kHz (within a bin).
    const float bin = lin.X[2] - lin.X[1];
    for (int i = 1; i + 1 < lin.PointCount; ++i) {
        const float x = lin.X[static_cast<std::size_t>(i)];
        if (x < 1000.0f || x > 10000.0f)
            continue;
        const float y = lin.Level[static_cast<std::size_t>(i)];
        if (y > lin.Level[static_cast<std::size_t>(i - 1)] && y >= lin.Level[static_cast<std::size_t>(i + 1)]) {
            // Peaks every 1 kHz match an echo delayed by 1 ms, as the impulse curve shows at x =
            // 1.
            EXPECT_LE(std::abs(x - 1000.0f * std::round(x / 1000.0f)), bin) << x;
        }
    }

    const CurveRecord& imp = d->OverlayCurves[0][1];
    ASSERT_EQ(imp.PointCount, 1000);
    // Points 96 and 144 of the impulse curve fall at x = 0 and x = 1, 48 points apart, with levels
    // near 100 and 50.
    EXPECT_NEAR(imp.X[96], 0.0f, 1e-4);
    EXPECT_NEAR(imp.Level[96], 100.0f, 0.5);
    EXPECT_NEAR(imp.X[144], 1.0f, 1e-4);
    EXPECT_NEAR(imp.Level[144], 50.0f, 0.5);

    // The same file in a measurement window: the same linear curve above
    // the measurement window's low-frequency removal.
    auto window = std::make_unique<MeasurementDocument>();
    ASSERT_TRUE(Zyl::ReadMeasurementFile(path("f.zyl"), *window).ok);
    Analysis::RecalculateLinearFrequency(*window);
    const CurveRecord& own = window->LinearCurves[1];
    ASSERT_EQ(own.PointCount, lin.PointCount);
    // Only points from 500 Hz to 10 kHz are compared.
    for (int i = 0; i < lin.PointCount; ++i) {
        if (lin.X[static_cast<std::size_t>(i)] < 500.0f || lin.X[static_cast<std::size_t>(i)] > 10000.0f)
            continue;
        EXPECT_NEAR(own.X[static_cast<std::size_t>(i)], lin.X[static_cast<std::size_t>(i)], 0.01);
        EXPECT_NEAR(own.Level[static_cast<std::size_t>(i)], lin.Level[static_cast<std::size_t>(i)], 0.1) << i;
    }

    // Every view got its curve.
    for (int k : {2, 3, 5, 6})
        EXPECT_EQ(d->OverlayCurves[static_cast<std::size_t>(k)][0].CurveCount, 1) << k;
}

TEST_F(OverlayAnalyses, SplPutsTheBandAverageOnTheCalibratedLevel)
{
    Fixture f;
    f.splCalibrated = 1;
    f.averageSPL = 85.0f;
    auto d = overlayOf(f);
    const CurveRecord& lin = d->OverlayCurves[1][1];
    double sum = 0.0;
    int n = 0;
    for (int i = 0; i < lin.PointCount; ++i) {
        const float x = lin.X[static_cast<std::size_t>(i)];
        if (x > 1000.0f && x < 10000.0f) {
            // Levels are averaged as exp(L/10) and turned back with 10·ln; the two steps are
            // inverses, so a flat 85 would give exactly 85 over the open band 1–10 kHz.
            sum += std::exp(lin.Level[static_cast<std::size_t>(i)] / 10.0);
            ++n;
        }
    }
    ASSERT_GT(n, 0);
    EXPECT_NEAR(10.0 * std::log(sum / n), 85.0, 0.01);
}

TEST_F(OverlayAnalyses, ThirdOctavePointsBelowTheGateLimitReadMinus700PlusTheShift)
{
    auto d = overlayOf({});
    const CurveRecord& log = d->OverlayCurves[2][1];
    // Blanking above the band limit leaves the index of the last point.
    ASSERT_EQ(log.PointCount, 499);
    // The unshifted curve, as the analysis computes it, for the shift.
    std::vector<float> x(1001), y(1001), x2(1001), y2(1001);
    auto& sys = d->SystemSamples;
    auto& ref = d->ReferenceSamples;
    const int order = Analysis::LogOrder(d->OverlayConfig.LowFreqGateTime, 48000, 1);
    // The curves are recomputed with the same arguments and the 48000 rate for system and
    // reference, to find the shift the analysis applies.
    Dovrin::GetLogResponse(sys.data(), 20.0f, 6, 1.0f / 3.0f, 2304, 500, x.data(), y.data(), order, 48000);
    Dovrin::GetLogResponse(ref.data(), 20.0f, 6, 1.0f / 3.0f, 2304, 500, x2.data(), y2.data(), order, 48000);
    // About 192.4 Hz is the lower limit for a third octave from 20; only points above it can set
    // the top.
    const float lower = Analysis::FractionLowerLimit(1.0f / 3.0f, 20);
    EXPECT_NEAR(lower, 192.4f, 0.05);
    float top = -1e9f;
    for (int i = 0; i < 500; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // Points with x + 1 at or below the limit count as -700, so the top is the largest
        // system-minus-reference difference above it.
        top = std::max(top, x[k] + 1.0f > lower ? y[k] - y2[k] : -700.0f);
    }
    // The analysis moves the curve so that its top reads 100, and the same shift lifts the -700
    // points.
    const float shift = 100.0f - top;
    int below = 0;
    for (int i = 0; i < log.PointCount; ++i) {
        if (log.X[static_cast<std::size_t>(i)] <= 192.4f) {
            EXPECT_NEAR(log.Level[static_cast<std::size_t>(i)], -700.0f + shift, 0.002) << i;
            ++below;
        }
    }
    // More than ten points lie below the limit, so the check cannot pass on an empty range.
    EXPECT_GT(below, 10);
}

TEST_F(OverlayAnalyses, ADownSampledFileGivesTheFlatLinearCurve)
{
    Fixture f;
    f.dsf = 64;
    auto d = overlayOf(f);
    const CurveRecord& lin = d->OverlayCurves[1][1];
    ASSERT_EQ(lin.PointCount, 1000);
    // Every point of a down-sampled file's linear curve is the flat -500.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(lin.Level[static_cast<std::size_t>(i)], -500.0f);
    // The energy-time curve is the down-sampled one whatever the flags.
    EXPECT_EQ(d->OverlayCurves[5][0].CurveCount, 1);
    // Set 5 gets one curve, with the window "N/A", even with the fixture's flags left as they are.
    EXPECT_EQ(d->OverlayCurves[5][0].GateWindow, "N/A");
}

TEST_F(OverlayAnalyses, ACalibrationTableAppliesOnlyFromACalibratedFile)
{
    // Tilt of +20 dB per two decades; normalising hides a constant.
    auto withTable = [&](int micCalibrated) {
        Fixture f;
        f.micCalibrated = micCalibrated;
        auto doc = OverlayTest::fixtureDocument(f);
        Bytes bytes = Zyl::EncodeMeasurementFile(*doc);
        // The floats 100 and 10000 mark the two decades of the tilt, and the count written after
        // them is 2.
        putFloat(bytes, 353074, 100.0f);
        putFloat(bytes, 353078, 10000.0f);
        putFloat(bytes, 353074 + 4004 + 4, 20.0f);
        putInt32(bytes, 365086, 2);
        ZylTest::WriteRaw(path("cal.zyl"), bytes);
        auto d = newOverlay();
        EXPECT_EQ(Overlay::AddOverlayFile(*d, path("cal.zyl")), AddOutcome::Added);
        EXPECT_EQ(d->OverlayConfig.MicCalibrated, 1);
        const CurveRecord& lin = d->OverlayCurves[1][1];
        // The highest level near 1 kHz minus the highest near 10 kHz: one decade of the two, so 10
        // dB when the table applies.
        return rangeIn(lin, 1000.0f, 1100.0f).second - rangeIn(lin, 9000.0f, 10100.0f).second;
    };
    // Without a calibrated source file the table is not applied and the two peaks level out,
    // though the overlay reports MicCalibrated 1 in both runs.
    EXPECT_NEAR(withTable(0), 0.0f, 0.2);
    EXPECT_NEAR(withTable(1), 10.0f, 0.5);
}

// The overlay's own view entries name views of the measurement window,
// and a view draws only from a record it has.
TEST(OverlayView, ViewEntriesNameMeasurementViews)
{
    for (const Overlay::OverlayViewInfo& v : Overlay::kOverlayViews) {
        SCOPED_TRACE(v.code);
        // Every overlay entry's code must be a code of a measurement view.
        ASSERT_NE(Zyl::FindView(v.code), nullptr);
        // An entry with a curve set, limits, all limits or a reloading refresh must name a record.
        if (v.curveSet >= 0 || v.limits || v.allLimits || v.refreshReloadsRecord) {
            EXPECT_GE(v.record, 0);
        }
        // CurveSetOfView must agree with the table for each code.
        EXPECT_EQ(Overlay::CurveSetOfView(v.code), v.curveSet);
    }
}

TEST(OverlayView, RefreshReloadsTheRecordOfViewsOneToSeven)
{
    std::vector<int> views = ZylTest::ViewCodes();
    const std::vector<int> none = ZylTest::NoViewCodes();
    // Codes with no view are tried too, and they must leave CurrentView as it was.
    views.insert(views.end(), none.begin(), none.end());
    for (int view : views) {
        SCOPED_TRACE(view);
        auto d = newOverlay();
        // The records hold 1000 + k and CurrentView holds 1, so the result shows which record, if
        // any, was loaded.
        for (int k = 0; k < 8; ++k)
            d->ViewRecords[static_cast<std::size_t>(k)].UpperX = 1000 + k;
        d->CurrentView.UpperX = 1;
        d->GraphShown = view;
        Overlay::RefreshView(*d);
        // Views 1 to 7 load record view − 1, so view 3 reads 1002; every other code leaves 1.
        EXPECT_EQ(d->CurrentView.UpperX, view >= 1 && view <= 7 ? 1000 + view - 1 : 1);
    }
}

} // namespace
