// The measurement file: byte layout, round trip, refusal of files that
// would read outside the data, earlier-layout defaults, replaced settings,
// the hand-over of a new measurement and the information lines.

#include "document/MeasurementFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <bit>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>

#include <sys/stat.h>

namespace {

using Zyl::Bytes;

// Writes v as four bytes, low byte first, at b[at]..b[at + 3]. Converting to unsigned first makes
// the shifts act on the bit pattern, so -1 writes four 0xff bytes. Nothing here checks the range,
// so the caller must keep at + 3 inside b.
void putInt32(Bytes& b, std::size_t at, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Moves the float's IEEE bit pattern into an int32 with memcpy and writes it as putInt32 does, so
// a patched float sits in the same four bytes the reader takes a stored float from. For example,
// 0.0f writes four zero bytes.
void putFloat(Bytes& b, std::size_t at, float v)
{
    std::int32_t i;
    std::memcpy(&i, &v, 4);
    putInt32(b, at, i);
}

// Reverses putInt32. It ORs the four bytes, low byte first, into an unsigned word and then
// reinterprets the word as signed, so the bytes ff ff ff ff give -1.
std::int32_t int32At(const Bytes& b, std::size_t at)
{
    std::uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= std::uint32_t(b[at + static_cast<std::size_t>(i)]) << (8 * i);
    return static_cast<std::int32_t>(u);
}

// Appends one curve to a set. The new count is one more than record 0's count, and the curve goes
// into the record with that index. With a starting count of 0, the first call fills record 1 and
// the second fills record 2; the LogCurves[2].CurveCount check in the round-trip test relies on
// this.
void addCurve(std::span<CurveRecord> set, int points, const std::string& title)
{
    const int n = set[0].CurveCount + 1;
    // The loop runs through i == n, so record 0 and every record up to the new one carry the same
    // count and their own slot index.
    for (int i = 0; i <= n; ++i) {
        set[static_cast<std::size_t>(i)].CurveCount = n;
        set[static_cast<std::size_t>(i)].Slot = i;
    }
    CurveRecord& r = set[static_cast<std::size_t>(n)];
    r.PointCount = points;
    r.Title = title;
    r.GateTime = 5.0f;
    // X starts at 20 and rises by 1 per point, and Level falls by 0.5 per point. Level[5] is
    // therefore -2.5 and Level[4] is -2, the finite neighbour that one replacement case expects.
    for (int j = 0; j < points; ++j) {
        r.X[static_cast<std::size_t>(j)] = 20.0f + static_cast<float>(j);
        r.Level[static_cast<std::size_t>(j)] = -0.5f * static_cast<float>(j);
    }
    // Record 0 also takes the gate window text and the latest point count. The offset sums in
    // later tests add the length of record 0's GateWindow ("Blackman-Harris", 15 bytes) to find
    // the bytes that follow it.
    set[0].GateWindow = "Blackman-Harris";
    set[0].PointCount = points;
}

// A document with something distinct in every stored field.
std::unique_ptr<MeasurementDocument> filledDocument()
{
    // The document is built on the heap here, as in every test, because its sample arrays hold
    // hundreds of thousands of entries.
    auto d = std::make_unique<MeasurementDocument>();
    Module1::SetDefaultConfiguration(d->FormConfig);
    d->FormConfig.MicCalibrated = 1;
    // The reserved words get non-zero patterns so the round trip proves they are stored as they
    // are, not rewritten as zero.
    d->FormConfig.Reserved44[3] = 0x01020304u;
    d->FormConfig.Reserved61[0] = 0xfffffffeu;
    for (int i = 0; i < MicCalibrationTable::Capacity; ++i) {
        d->FormMicCalibration.Frequency[static_cast<std::size_t>(i)] = 20.0f + static_cast<float>(i);
        d->FormMicCalibration.Magnitude[static_cast<std::size_t>(i)] = 0.01f * static_cast<float>(i);
        d->FormMicCalibration.Phase[static_cast<std::size_t>(i)] = -0.1f * static_cast<float>(i);
    }
    // A point count of 300 lands at file offset 365086, which the layout test reads back.
    d->FormMicCalibration.PointCount = 300;
    for (std::size_t i = 0; i < d->SystemSamples.size(); ++i) {
        // The arithmetic is unsigned, and the int16 conversion wraps it into the full signed
        // range. For i = 0 the result is -32768, and each further step of i adds 7 modulo 65536.
        d->SystemSamples[i] = static_cast<std::int16_t>((i * 7) % 65536 - 32768);
        // Reference samples run from 1000 to 5999, so no value is 0. Any zero read back comes from
        // the packed block's end, not from the data.
        d->ReferenceSamples[i] = static_cast<std::int16_t>(1000 + (i % 5000));
    }
    d->MicSpkrDist = 1.25f;
    d->SpeedOfSound = 343.0f;
    // A sample delay of 37 is read back at offset 365098 in the layout test.
    d->FormSampleDelay = 37;
    addCurve(d->ImpulseCurves, 1000, "impulse");
    addCurve(d->LinearCurves, 1001, "linear");
    addCurve(d->LogCurves, 200, "third");
    // A second fractional-octave curve with no points and an empty title covers empty texts and
    // zero counts. It also brings that set's count to 2.
    addCurve(d->LogCurves, 0, "");
    addCurve(d->RTCurves, 31, "RT");
    // The title holds a byte above 127. The round trip requires that byte to come back unchanged.
    addCurve(d->PhaseCurves, 50, "Phase \xb0");
    addCurve(d->CSDCurves, 10, "slice");
    for (int i = 0; i < MeasurementDocument::InfoLineCount; ++i)
        d->FormInfo[static_cast<std::size_t>(i)] = "line " + std::to_string(i);
    // A rate of 48000 and a factor of 1 are values the full read keeps, so the round trip does not
    // replace them.
    d->FormSampleFrequency = 48000;
    d->FormDownSampleFactor = 1;
    d->FormRefAverageSPL = 84.5f;
    d->FormRefLowAverageSPL = 71.25f;
    d->FormSPLCalibrated = 1;
    d->SequentialTrue = 0;
    // The RT mode 4 and the times 40 and 60 differ from the 3, 50 and 80 a read uses when the
    // group is missing or out of range. This lets each test tell a stored value from a default.
    d->RTControlMode = 4;
    d->DefinitionTime = 40;
    d->ClarityTime = 60;
    // Each view record gets values derived from its index. Record 2 alone has LogX -1, and UpperY
    // = 10 * i + 1 gives 61 for record 6, which the round trip checks.
    for (int i = 0; i < kViewRecordCount; ++i) {
        ViewRecord& v = d->ViewRecords[static_cast<std::size_t>(i)];
        v.LogX = (i == 2) ? -1 : 0;
        v.LowerX = i;
        v.UpperX = 100 + i;
        v.LowerY = -10 * i;
        v.UpperY = 10 * i + 1;
    }
    // The six waterfall values differ from the earlier-layout defaults 90, 1, 300, 0.7, 4 and 1.5.
    // A read that fell back to those defaults would therefore show.
    d->LFTDGateTime = 91.0f;
    d->LFTDGateType = 2;
    d->LFTDTimeSpan = 301.0f;
    d->CSDTDGateTime = 0.8f;
    d->CSDTDGateType = 3;
    d->CSDTDTimeSpan = 1.6f;
    // The date is 19 characters. It is the last thing in the file and carries no length of its
    // own.
    d->CreationDate = "12/03/2024 10:11:12";
    return d;
}

// Offsets counted back from the end of an encoded file of `doc`.
struct Tail {
    // The offsets are counted from the file's end, because the texts before them vary in length.
    // With a 19-byte date and a file of S bytes: date = S - 19, waterfall = S - 43, axes = S - 187
    // (eight 18-byte axis groups), rt = S - 199 and six = S - 223.
    std::size_t date, waterfall, axes, rt, six;
    explicit Tail(const Bytes& file, const MeasurementDocument& doc)
    {
        date = file.size() - doc.CreationDate.size();
        waterfall = date - 24;
        axes = waterfall - 8 * 18;
        rt = axes - 12;
        six = rt - 24;
    }
    // The six-value group starts with the sample rate. The factor follows 4 bytes later, and the
    // sequential flag is the last word, at +20.
    std::size_t rate() const { return six; }
    std::size_t factor() const { return six + 4; }
    std::size_t sequential() const { return six + 20; }
};

// The start of the stored curve sets: impulse record 0.
constexpr std::size_t kSets = Zyl::MeasurementFixedHeadBytes;

TEST(MeasurementFile, LayoutOfTheFixedHeadAndTheTail)
{
    // Only fixed-size data and texts make up the file, so its size is a constant plus the bytes of
    // every text.
    auto d = filledDocument();
    const Bytes file = Zyl::EncodeMeasurementFile(*d);

    std::size_t strings = 0;
    // Adds up the text bytes of every record in a set, including records above the set's count,
    // because each record's two texts are stored.
    auto count = [&](std::span<const CurveRecord> set) {
        for (const CurveRecord& r : set)
            strings += r.GateWindow.size() + r.Title.size();
    };
    count(d->ImpulseCurves);
    count(d->LinearCurves);
    count(d->LogCurves);
    count(d->LFCurves);
    count(d->RTCurves);
    count(d->ETCCurves);
    count(d->PhaseCurves);
    count(d->CSDCurves);
    for (const auto& line : d->FormInfo)
        strings += line.size();
    // The date adds its characters with no length prefix.
    EXPECT_EQ(file.size(), 807088u + strings + d->CreationDate.size());

    // The configuration block sits at offset 352802, byte for byte as toBlock produces it.
    const Bytes block = d->FormConfig.toBlock();
    EXPECT_TRUE(std::equal(block.begin(), block.end(), file.begin() + 352802));
    // Offset 365086 holds the calibration point count, and offset 365098 holds the sample delay.
    EXPECT_EQ(int32At(file, 365086), 300);
    EXPECT_EQ(int32At(file, 365098), 37);
    // Packed block: position 154349 is system sample 154349, 154350 the
    // reference's first sample.
    EXPECT_EQ(static_cast<std::int16_t>(file[2 * 154349] | (file[2 * 154349 + 1] << 8)), d->SystemSamples[154349]);
    // Each sample is two bytes, low byte first. Combining them gives an int, and the int16 cast
    // restores the sign. Sample 154350, at byte 308700, is already the reference channel's first
    // sample.
    EXPECT_EQ(static_cast<std::int16_t>(file[2 * 154350] | (file[2 * 154350 + 1] << 8)), d->ReferenceSamples[0]);

    const Tail t(file, *d);
    // The rate begins the six-value group, and the RT group's first word is the RT mode.
    EXPECT_EQ(int32At(file, t.rate()), 48000);
    EXPECT_EQ(int32At(file, t.rt), 4);
    // Axis groups start with the cumulative-decay record (7).
    EXPECT_EQ(int32At(file, t.axes + 2), 7);
    // The second axis group has a LowerX of 5, so the groups are not stored in view-index order.
    EXPECT_EQ(int32At(file, t.axes + 18 + 2), 5);
    // Everything from the date offset to the end is the date text itself.
    EXPECT_EQ(std::string(file.begin() + static_cast<long>(t.date), file.end()), d->CreationDate);
}

TEST(MeasurementFile, WrittenReadAndWrittenAgainGivesTheSameBytes)
{
    auto d = filledDocument();
    const Bytes first = Zyl::EncodeMeasurementFile(*d);

    auto back = std::make_unique<MeasurementDocument>();
    // The read fills a fresh document from the bytes alone.
    const auto result = Zyl::DecodeMeasurementFile(first, *back);
    ASSERT_TRUE(result.ok);
    // The file ends in a date, so it is the current layout.
    EXPECT_FALSE(result.earlierLayout);
    // Encoding the document read back gives the same bytes. Every stored field, reserved words
    // included, survives the read.
    EXPECT_EQ(Zyl::EncodeMeasurementFile(*back), first);

    EXPECT_EQ(back->FormConfig, d->FormConfig);
    EXPECT_EQ(back->FormMicCalibration, d->FormMicCalibration);
    EXPECT_EQ(back->CreationDate, d->CreationDate); // whole, not one character
    EXPECT_EQ(back->FormInfo, d->FormInfo);
    // The count stored in record 2 of the fractional-octave set survives, matching the two curves
    // addCurve added.
    EXPECT_EQ(back->LogCurves[2].CurveCount, 2);
    EXPECT_EQ(back->PhaseCurves[1].Title, "Phase \xb0");
    EXPECT_EQ(back->ViewRecords[2].LogX, -1);
    EXPECT_EQ(back->ViewRecords[6].UpperY, 61);
    EXPECT_EQ(back->RTControlMode, 4);
    EXPECT_EQ(back->ClarityTime, 60);
    EXPECT_EQ(back->LFTDTimeSpan, 301.0f);
    // MLSLength is not set in filledDocument, so the read derives 262143 from the stored rate,
    // factor and flag.
    EXPECT_EQ(back->MLSLength, 262143);
    // A successful read leaves saved at -1.
    EXPECT_EQ(back->saved, -1);
    // The packed block keeps only the first samples of each channel.
    EXPECT_EQ(back->SystemSamples[154349], d->SystemSamples[154349]);
    EXPECT_EQ(back->SystemSamples[154350], d->ReferenceSamples[0]);
    EXPECT_EQ(back->SystemSamples[154351], 0);
    EXPECT_EQ(back->ReferenceSamples[22050], d->ReferenceSamples[22050]);
    EXPECT_EQ(back->ReferenceSamples[22051], 0);
}

// No stored float that is not finite stays in the document: each group
// gets its replacement and a notice naming it, in the full and (for what
// lies before it) the shortened read, and the file written back holds the
// replacement, reading again to the same bytes with no notice. Signalling
// and quiet NaNs and both infinities.
TEST(MeasurementFile, NonFiniteStoredFloatsAreReplacedWithANotice)
{
    // This is the configuration block's start. Its fields are four-byte words, so field k lies at
    // kConfig + 4 * k.
    constexpr std::size_t kConfig = 352802;
    const float inf = std::numeric_limits<float>::infinity();
    auto d = filledDocument();
    const Bytes good = Zyl::EncodeMeasurementFile(*d);
    const Tail tail(good, *d);
    // Offset of Level[0] in impulse record 0: the 12 bytes before the GateWindow length, the
    // 2-byte length, the text itself and 8 more bytes.
    const std::size_t levelZero = kSets + 12 + 2 + d->ImpulseCurves[0].GateWindow.size() + 8;
    // The same walk for record 1 starts after record 0's stored size. Five floats further on is
    // Level[5], which is -2.5 before the patch.
    const std::size_t curveOneLevelFive = kSets + Zyl::StoredCurveRecordSize(d->ImpulseCurves[0]) + 12 + 2 +
                                          d->ImpulseCurves[1].GateWindow.size() + 8 + 4 * 5;
    // beforeFlag marks fields that lie before the sequential flag, which the shortened read also
    // reaches. expected is the replacement the read must put in. noticePart is a phrase the notice
    // must contain.
    struct Case {
        const char* group;
        std::size_t at;
        std::uint32_t bits;
        bool beforeFlag;
        std::function<float(const MeasurementDocument&)> read;
        float expected;
        const char* noticePart;
    } cases[] = {
        {"linear gate time", kConfig + 4 * 4, 0x7fa00001u, true,
         [](const MeasurementDocument& m) { return m.FormConfig.LinearGateTime; }, 5.0f, "linear gate time"},
        {"shelf level", kConfig + 4 * 58, std::bit_cast<std::uint32_t>(-inf), true,
         [](const MeasurementDocument& m) { return m.FormConfig.ShelfLevel; }, -10.0f, "shelf level"},
        {"psycho-acoustic gate time takes the defaults", kConfig + 4 * 53, 0xffc00000u, false,
         [](const MeasurementDocument& m) { return m.FormConfig.PsycGateTime; },
         Module1::NewMeasurementConfig.PsycGateTime, "psycho-acoustic gate time"},
        {"calibration magnitude", 353074 + 4004, 0xffc00000u, true,
         [](const MeasurementDocument& m) { return m.FormMicCalibration.Magnitude[0]; }, 0.0f, "calibration"},
        {"calibration frequency", 353074 + 4 * 7, std::bit_cast<std::uint32_t>(inf), true,
         [](const MeasurementDocument& m) { return m.FormMicCalibration.Frequency[7]; }, 0.0f, "calibration"},
        {"curve level", levelZero, 0x7fa00001u, true,
         [](const MeasurementDocument& m) { return m.ImpulseCurves[0].Level[0]; }, 0.0f, "curve value"},
        {"curve level takes the point before it", curveOneLevelFive, std::bit_cast<std::uint32_t>(inf), true,
         [](const MeasurementDocument& m) { return m.ImpulseCurves[1].Level[5]; }, -2.0f, "nearest finite value"},
        {"SPL level", tail.six + 8, std::bit_cast<std::uint32_t>(inf), true,
         [](const MeasurementDocument& m) { return m.FormRefAverageSPL; }, 0.0f, "SPL"},
        {"low SPL level", tail.six + 12, 0xffc00000u, true,
         [](const MeasurementDocument& m) { return m.FormRefLowAverageSPL; }, 0.0f, "SPL"},
        {"waterfall gate time", tail.waterfall, 0xffc00000u, false,
         [](const MeasurementDocument& m) { return m.LFTDGateTime; }, 90.0f, "waterfall"},
        {"waterfall time span", tail.waterfall + 20, std::bit_cast<std::uint32_t>(-inf), false,
         [](const MeasurementDocument& m) { return m.CSDTDTimeSpan; }, 1.5f, "waterfall"},
    };
    // Each case starts from the unspoilt file, so exactly one field is non-finite at a time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        Bytes file = good;
        putInt32(file, c.at, static_cast<std::int32_t>(c.bits));
        for (const bool shortened : {false, true}) {
            // Fields after the flag are never reached by the shortened read, so only the full read
            // is tried for them.
            if (shortened && !c.beforeFlag)
                continue;
            Zyl::MeasurementReadOptions options;
            options.stopAfterSequentialFlag = shortened;
            auto back = std::make_unique<MeasurementDocument>();
            const Zyl::MeasurementReadResult r = Zyl::DecodeMeasurementFile(file, *back, options);
            ASSERT_TRUE(r.ok);
            // The notice must name the group and use one of two wordings, singular or plural.
            EXPECT_TRUE(r.notice.contains(QLatin1String(c.noticePart))) << r.notice.toStdString();
            EXPECT_TRUE(r.notice.contains(QLatin1String("not a finite number")) ||
                        r.notice.contains(QLatin1String("not finite numbers")))
                << r.notice.toStdString();
            if (!shortened || std::string(c.group).find("psycho") == std::string::npos) {
                EXPECT_EQ(c.read(*back), c.expected);
            }
            // Only the full read is written back and read again. The second read must give no
            // notice and the same bytes, which proves the replacement was stored as a finite
            // value.
            if (shortened)
                continue;
            const Bytes written = Zyl::EncodeMeasurementFile(*back);
            auto again = std::make_unique<MeasurementDocument>();
            const Zyl::MeasurementReadResult r2 = Zyl::DecodeMeasurementFile(written, *again);
            ASSERT_TRUE(r2.ok);
            EXPECT_TRUE(r2.notice.isEmpty()) << r2.notice.toStdString();
            EXPECT_EQ(Zyl::EncodeMeasurementFile(*again), written);
        }
    }
}

// The distance dialog shows and writes back the stored speed of sound and
// distance: one that is no finite number is read as a new measurement's
// (343 m/s, 0 m) with a notice saying so, in the full and the shortened
// read, and written back finite.
TEST(MeasurementFile, NonFiniteSpeedOfSoundOrDistanceReadsAsTheDefaults)
{
    // The distance and the speed of sound follow the calibration point count at offset 365086, 4
    // and 8 bytes after it.
    constexpr std::size_t kDistance = 365086 + 4, kSpeed = 365086 + 8;
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const QString speedNotice =
        QStringLiteral("The speed of sound stored in the file is not a finite number; 343 m/s is used.");
    const QString distanceNotice =
        QStringLiteral("The microphone - loudspeaker distance stored in the file is not a finite number; 0 m is used.");
    struct Case {
        float distance, speed;
        float readDistance, readSpeed;
        QString notice;
    } cases[] = {
        {1.25f, 343.0f, 1.25f, 343.0f, {}},
        {inf, inf, 0.0f, 343.0f, speedNotice + QLatin1Char(' ') + distanceNotice},
        {2.0f, -inf, 2.0f, 343.0f, speedNotice},
        {nan, 340.0f, 0.0f, 340.0f, distanceNotice},
    };
    // Every case patches the same clean encoding of the filled document.
    auto d = filledDocument();
    const Bytes good = Zyl::EncodeMeasurementFile(*d);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notice.toStdString());
        Bytes file = good;
        putFloat(file, kDistance, c.distance);
        putFloat(file, kSpeed, c.speed);
        // Both the full and the shortened read must replace the value and give the same notice.
        for (const bool shortened : {false, true}) {
            Zyl::MeasurementReadOptions options;
            options.stopAfterSequentialFlag = shortened;
            auto back = std::make_unique<MeasurementDocument>();
            const Zyl::MeasurementReadResult r = Zyl::DecodeMeasurementFile(file, *back, options);
            ASSERT_TRUE(r.ok);
            EXPECT_EQ(r.notice, c.notice);
            EXPECT_EQ(back->MicSpkrDist, c.readDistance);
            EXPECT_EQ(back->SpeedOfSound, c.readSpeed);
            const Bytes written = Zyl::EncodeMeasurementFile(*back);
            std::int32_t distanceBits, speedBits;
            // The expected bits come from the values read back, so the written file must hold
            // exactly the replacement, for example 343.0f for -inf.
            std::memcpy(&distanceBits, &c.readDistance, 4);
            std::memcpy(&speedBits, &c.readSpeed, 4);
            EXPECT_EQ(int32At(written, kDistance), distanceBits);
            EXPECT_EQ(int32At(written, kSpeed), speedBits);
        }
    }
}

TEST(MeasurementFile, EmptyDateIsWrittenAsOneCharacterSoTheFileStaysCurrent)
{
    auto d = filledDocument();
    // An empty date would leave nothing after the waterfall values, which would look like a file
    // of the earlier layout.
    d->CreationDate.clear();
    const Bytes file = Zyl::EncodeMeasurementFile(*d);
    // The writer stores a single space in place of the empty date.
    EXPECT_EQ(file.back(), ' ');
    auto back = std::make_unique<MeasurementDocument>();
    const auto result = Zyl::DecodeMeasurementFile(file, *back);
    ASSERT_TRUE(result.ok);
    EXPECT_FALSE(result.earlierLayout);
    // A value of 91 rather than the earlier-layout default 90 shows that the waterfall group was
    // read as stored.
    EXPECT_EQ(back->LFTDGateTime, 91.0f);
}

TEST(MeasurementFile, WithoutMicCalibrationTheTableIsZeroedInWindowAndFile)
{
    auto d = filledDocument();
    // With MicCalibrated at 0, encoding also changes the document: it sets the table's count,
    // magnitudes and phases to 0, as the checks below show.
    d->FormConfig.MicCalibrated = 0;
    const Bytes file = Zyl::EncodeMeasurementFile(*d);
    EXPECT_EQ(d->FormMicCalibration.PointCount, 0);
    EXPECT_EQ(d->FormMicCalibration.Magnitude[10], 0.0f);
    EXPECT_EQ(d->FormMicCalibration.Phase[1000], 0.0f);
    // Frequency[10] keeps its value, 20 + 10 = 30.
    EXPECT_EQ(d->FormMicCalibration.Frequency[10], 30.0f); // frequencies stay
    // The zeros are in the file too: the point count at 365086, and Magnitude[10], 40 bytes after
    // Magnitude[0] at 357078.
    EXPECT_EQ(int32At(file, 365086), 0);
    EXPECT_EQ(int32At(file, 357078 + 40), 0);
}

TEST(MeasurementFile, OverwritingALongerFileLeavesNoStaleTail)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = QDir(dir.path()).filePath("m.zyl");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The old file is 900000 bytes, longer than the encoding, so any old bytes left at its end
        // would make the comparison below fail.
        f.write(QByteArray(900000, 'x'));
    }
    auto d = filledDocument();
    // The write sets saved to -1, so it must start at something else.
    d->saved = 0;
    QString error;
    ASSERT_TRUE(Zyl::WriteMeasurementFile(*d, path, &error)) << error.toStdString();
    EXPECT_EQ(d->saved, -1);
    Bytes onDisk;
    ASSERT_TRUE(Zyl::ReadWholeFile(path, &onDisk));
    // The file on disk is exactly the encoding, with no leftover bytes from the longer file.
    EXPECT_EQ(onDisk, Zyl::EncodeMeasurementFile(*d));

    auto back = std::make_unique<MeasurementDocument>();
    const auto result = Zyl::ReadMeasurementFile(path, *back);
    ASSERT_TRUE(result.ok);
    // Reading from a path records that path as the document's file name.
    EXPECT_EQ(back->FormFileName, path);
    EXPECT_EQ(back->CreationDate, d->CreationDate);
}

TEST(MeasurementFile, FilesThatWouldReadOutsideTheDataAreRefused)
{
    auto d = filledDocument();
    const Bytes good = Zyl::EncodeMeasurementFile(*d);
    const Tail t(good, *d);
    // Impulse record 0: counts at +0, GateWindow length at +12; record 1
    // follows it.
    const std::size_t record1 = kSets + 12 + 2 + d->ImpulseCurves[0].GateWindow.size() + 8 + 8008 + 2;

    // Each refusal keeps the number and names its cause in words.
    struct Case {
        // spoil damages a copy of the good file. cause is the exact text the refusal must give.
        const char* name;
        std::function<void(Bytes&)> spoil;
        const char* cause;
    };
    // Cases cut the file at various points or overwrite a length or count with a value the reader
    // must reject.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "The file is empty."},
        {"cut in the fixed head", [](Bytes& b) { b.resize(Zyl::MeasurementFixedHeadBytes - 1); },
         "It is not a measurement file: 365101 bytes, fewer than the 365102 every measurement file starts with."},
        {"cut in the curve sets", [](Bytes& b) { b.resize(kSets + 100000); },
         "The file is cut short in the fractional-octave curve set."},
        {"cut in a text of the sets", [&](Bytes& b) { b.resize(kSets + 12 + 2 + 3); },
         "A curve of the impulse curve set holds a text of 15 bytes past the end of the file."},
        {"cut in the information lines", [&](Bytes& b) { b.resize(t.six - 3); },
         "Information line 11 holds a text of 7 bytes past the end of the file."},
        {"cut before the last information line", [&](Bytes& b) { b.resize(t.six - 7 - 1); },
         "The file is cut short in information line 11."},
        // 32767 bytes still fit: the reading goes astray and ends in a later set.
        {"string longer than the file",
         [&](Bytes& b) {
             // The pair 0xff 0x7f, low byte first, makes the GateWindow length 32767.
             b[kSets + 12] = 0xff;
             b[kSets + 13] = 0x7f;
         },
         "The file is cut short in the phase curve set."},
        // The last line ("line 10", 7 bytes) claims 60000: read as a signed
        // length that was -5536, and the file opened with the line empty.
        {"last information line of 60000 bytes",
         [&](Bytes& b) {
             // The last line's length sits just before its 7 text bytes. The bytes 0x60 0xea, low
             // byte first, give 0xea60, which is 60000.
             const std::size_t at = t.six - 7 - 2;
             b[at] = 0x60;
             b[at + 1] = 0xea;
         },
         "Information line 11 holds a text of 60000 bytes past the end of the file."},
        {"curve count above the last index", [&](Bytes& b) { putInt32(b, kSets, 5); },
         "The curve count of the impulse curve set is out of range."},
        {"point count above 1001", [&](Bytes& b) { putInt32(b, record1 + 12 + 2, 1002); },
         "A curve of the impulse curve set has more than 1001 points."},
        {"calibration count above 1001", [](Bytes& b) { putInt32(b, 365086, 1002); },
         "The calibration point count 1002 is above 1001."},
    };
    // The target holds marker values before each read. A refused file must leave every one of them
    // as it was, so a failed read changes nothing in the document.
    for (const Case& c : cases) {
        Bytes file = good;
        c.spoil(file);
        auto target = std::make_unique<MeasurementDocument>();
        target->FormInfo[0] = "untouched";
        target->FormFileName = "old.zyl";
        target->saved = 0;
        const auto result = Zyl::DecodeMeasurementFile(file, *target);
        EXPECT_FALSE(result.ok) << c.name;
        // Every refusal has the same message; only the cause tells the cases apart.
        EXPECT_EQ(result.message, "Error 2951") << c.name;
        EXPECT_EQ(result.cause.toStdString(), c.cause) << c.name;
        EXPECT_EQ(target->FormInfo[0], "untouched") << c.name;
        EXPECT_EQ(target->FormFileName, "old.zyl") << c.name;
        EXPECT_EQ(target->saved, 0) << c.name;
    }
}

// What a measurement ends in is a short date of text; a file that ends in
// more, or in bytes that are no text, is another kind of file of the same
// size. A calibration point count below 0 is none the writer makes either.
TEST(MeasurementFile, FilesThatAreNoMeasurementAreRefusedWithTheirCause)
{
    // A single document is reused. Each case sets its date and encodes again, so only the tail
    // differs between cases.
    auto d = filledDocument();
    struct Case {
        const char* name;
        std::string date;
        std::function<void(Bytes&)> spoil;
        const char* cause; // empty: opens
    };
    // Dates of 64 characters, and dates with bytes above 127, open. Anything longer, and any
    // control character, marks the file as something else.
    const Case cases[] = {
        {"a date of 64 characters", std::string(64, '1'), nullptr, ""},
        {"a date in another form", "Wed 17. Dez 2026 10:37:38 \xe0 m.", nullptr, ""},
        {"a date of 65 characters", std::string(65, '1'), nullptr,
         "It is not a measurement file: 65 bytes follow its settings, where a measurement file ends in a creation "
         "date of at most 64 characters."},
        {"75 kilobytes of zeros after the settings", std::string(75000, '\0'), nullptr,
         "It is not a measurement file: 75000 bytes follow its settings, where a measurement file ends in a "
         "creation date of at most 64 characters."},
        {"a zero in the date", std::string("12/03/2024\0", 11), nullptr,
         "It is not a measurement file: its creation date holds a control character (code 0), which no date has."},
        {"a line feed in the date", "12/03/2024\n", nullptr,
         "It is not a measurement file: its creation date holds a control character (code 10), which no date has."},
        {"calibration count below 0", "12/03/2024 10:11:12", [](Bytes& b) { putInt32(b, 365086, -1); },
         "The calibration point count -1 is below 0."},
    };
    // Each case is tried in both the full and the shortened read, so the shortened read also
    // checks the tail and the date.
    for (const Case& c : cases) {
        d->CreationDate = c.date;
        Bytes file = Zyl::EncodeMeasurementFile(*d);
        if (c.spoil)
            c.spoil(file);
        for (bool prefix : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (prefix ? ", shortened read" : ""));
            Zyl::MeasurementReadOptions options;
            options.stopAfterSequentialFlag = prefix;
            auto target = std::make_unique<MeasurementDocument>();
            target->FormInfo[0] = "untouched";
            const auto result = Zyl::DecodeMeasurementFile(file, *target, options);
            // An empty cause means the file must open.
            EXPECT_EQ(result.ok, std::string(c.cause).empty());
            EXPECT_EQ(result.cause.toStdString(), c.cause);
            if (result.ok) {
                // The shortened read stops before the date, so the fresh document's date stays
                // empty.
                EXPECT_EQ(target->CreationDate, prefix ? std::string() : c.date);
            } else {
                EXPECT_EQ(result.message, "Error 2951");
                EXPECT_EQ(target->FormInfo[0], "untouched");
            }
        }
    }
}

// Lines 0..8 are held to what the Properties window's boxes hold, with a
// notice; the file stays readable and is written back held.
TEST(MeasurementFile, ShownInformationLinesAreHeldToWhatAWindowHolds)
{
    auto d = filledDocument();
    d->FormInfo[0] = std::string(32767, 'a');
    d->FormInfo[4] = std::string(60000, 'f') + "end";
    d->FormInfo[8] = std::string(32768, 'n');
    d->FormInfo[10] = std::string(40000, 't'); // only stored: kept whole
    const Bytes file = Zyl::EncodeMeasurementFile(*d);
    auto back = std::make_unique<MeasurementDocument>();
    const auto result = Zyl::DecodeMeasurementFile(file, *back);
    ASSERT_TRUE(result.ok) << result.cause.toStdString();
    EXPECT_EQ(result.notice.toStdString(),
              "Information lines 5, 9 stored in the file are longer than the 32767 characters a window shows; only "
              "their first 32767 are kept.");
    EXPECT_EQ(back->FormInfo[0], d->FormInfo[0]);
    EXPECT_EQ(back->FormInfo[4], std::string(32767, 'f'));
    EXPECT_EQ(back->FormInfo[8], std::string(32767, 'n'));
    EXPECT_EQ(back->FormInfo[10], d->FormInfo[10]);
    EXPECT_EQ(back->FormInfo[5], d->FormInfo[5]);
    EXPECT_EQ(back->CreationDate, d->CreationDate);
    // The reader skips each line's whole stored length, not only the part it keeps. Otherwise the
    // waterfall values would be read from the wrong place.
    EXPECT_EQ(back->LFTDTimeSpan, 301.0f) << "what follows the lines is read in its place";

    // The cut lines are written back at 32767, so a second read gives no notice and the same
    // lines.
    auto again = std::make_unique<MeasurementDocument>();
    const auto reread = Zyl::DecodeMeasurementFile(Zyl::EncodeMeasurementFile(*back), *again);
    ASSERT_TRUE(reread.ok);
    EXPECT_TRUE(reread.notice.isEmpty());
    EXPECT_EQ(again->FormInfo, back->FormInfo);
}

// Paths that are no file to read (a pipe, which never ends as a device
// does, a folder, nothing) are refused with their cause before anything is
// read.
TEST(MeasurementFile, DevicesPipesAndMissingPathsAreRefusedUnread)
{
    QTemporaryDir dir;
    const QString fifo = QDir(dir.path()).filePath("pipe.zyl");
    // mkfifo creates a named pipe. Reading it could block, so it must be refused by its type.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const struct {
        QString path;
        const char* cause;
    } cases[] = {
        {fifo, "it is not a regular file"},
        {dir.path(), "it is not a regular file"},
        {QDir(dir.path()).filePath("missing.zyl"), "No such file or directory"},
    };
    // The cause contains the path and ends with the reason: a type refusal for the pipe and the
    // folder, and the system's error text for the missing file. The document's file name stays as
    // it was.
    for (const auto& c : cases) {
        auto target = std::make_unique<MeasurementDocument>();
        target->FormFileName = "old.zyl";
        const auto result = Zyl::ReadMeasurementFile(c.path, *target);
        EXPECT_FALSE(result.ok) << c.path.toStdString();
        EXPECT_EQ(result.message, "Error 2951");
        EXPECT_TRUE(result.cause.contains(c.path)) << result.cause.toStdString();
        EXPECT_TRUE(result.cause.endsWith(c.cause)) << result.cause.toStdString();
        EXPECT_EQ(target->FormFileName, "old.zyl");
    }
}

TEST(MeasurementFile, RandomBytesAreRefusedWithoutACrash)
{
    // A fixed seed makes every run feed the same bytes.
    std::mt19937 rng(2951);
    // The sizes are 1 byte, exactly the fixed head's 365102 bytes, and two larger sizes that reach
    // the curve sets and the tail.
    for (std::size_t size : {std::size_t{1}, std::size_t{365102}, std::size_t{500000}, std::size_t{810000}}) {
        Bytes file(size);
        for (auto& b : file)
            b = static_cast<std::uint8_t>(rng());
        auto target = std::make_unique<MeasurementDocument>();
        const auto result = Zyl::DecodeMeasurementFile(file, *target);
        EXPECT_FALSE(result.ok) << size;
        EXPECT_EQ(result.message, "Error 2951") << size;
        // A fresh document's saved of 0 must survive the refusal.
        EXPECT_EQ(target->saved, 0) << size;
    }
    auto target = std::make_unique<MeasurementDocument>();
    EXPECT_FALSE(Zyl::ReadMeasurementFile("/nonexistent/no.zyl", *target).ok);
}

TEST(MeasurementFile, OnlyCurvesUpToTheCountAreChecked)
{
    // The linear set's count is 1 after one addCurve, so record 3 lies above it.
    auto d = filledDocument();
    // Element 3 of the linear set lies above its count of 1.
    d->LinearCurves[3].PointCount = 5000;
    // Record 0's point count of -7 does not cause a refusal either.
    d->LinearCurves[0].PointCount = -7;
    const Bytes file = Zyl::EncodeMeasurementFile(*d);
    auto back = std::make_unique<MeasurementDocument>();
    ASSERT_TRUE(Zyl::DecodeMeasurementFile(file, *back).ok);
    EXPECT_EQ(back->LinearCurves[3].PointCount, 5000);
    // The unchecked values are kept as stored, so the bytes come back unchanged.
    EXPECT_EQ(Zyl::EncodeMeasurementFile(*back), file);
}

TEST(MeasurementFile, FilesEndingBeforeTheDateAreTheEarlierLayout)
{
    auto d = filledDocument();
    const Bytes good = Zyl::EncodeMeasurementFile(*d);
    const Tail t(good, *d);
    struct Case {
        const char* name;
        std::size_t end;
        bool rtGroupMissing;
    };
    // The cuts fall right after the sequential flag, partway into the axis groups, and exactly
    // where the date would start. Each of them is the earlier layout.
    const Case cases[] = {
        {"right after SequentialTrue", t.sequential() + 4, true},
        {"inside the axis groups", t.axes + 40, false},
        {"right before the date", t.date, false},
    };
    for (const Case& c : cases) {
        // Copies only the first c.end bytes of the good file.
        Bytes file(good.begin(), good.begin() + static_cast<long>(c.end));
        int defaultsCalls = 0;
        Zyl::MeasurementReadOptions options;
        // The reader calls this hook once to fill the views whenever any axis group is missing.
        // UpperX 20000 in record 0 shows that the hook ran.
        options.setUpDefaultViews = [&](ViewRecordArray& views) {
            ++defaultsCalls;
            for (ViewRecord& v : views) {
                v.LowerX = 20;
                v.UpperX = 20000;
            }
        };
        auto back = std::make_unique<MeasurementDocument>();
        const auto result = Zyl::DecodeMeasurementFile(file, *back, options);
        ASSERT_TRUE(result.ok) << c.name;
        EXPECT_TRUE(result.earlierLayout) << c.name;
        EXPECT_EQ(defaultsCalls, 1) << c.name;
        EXPECT_EQ(back->ViewRecords[0].UpperX, 20000) << c.name;
        // The waterfall values take their defaults (90, 1, 300, 0.7, 4, 1.5), and the date becomes
        // a single space.
        EXPECT_EQ(back->LFTDGateTime, 90.0f) << c.name;
        EXPECT_EQ(back->LFTDGateType, 1) << c.name;
        EXPECT_EQ(back->LFTDTimeSpan, 300.0f) << c.name;
        EXPECT_EQ(back->CSDTDGateTime, 0.7f) << c.name;
        EXPECT_EQ(back->CSDTDGateType, 4) << c.name;
        EXPECT_EQ(back->CSDTDTimeSpan, 1.5f) << c.name;
        EXPECT_EQ(back->CreationDate, " ") << c.name;
        // The rate and the SPL flag lie before every cut, so they keep their stored values.
        EXPECT_EQ(back->FormSampleFrequency, 48000) << c.name;
        EXPECT_EQ(back->FormSPLCalibrated, 1) << c.name;
        // Only the cut right after the flag loses the RT group, which then reads as mode 3 with
        // times 50 and 80. The later cuts keep the stored 4 and 60.
        if (c.rtGroupMissing) {
            EXPECT_EQ(back->RTControlMode, 3) << c.name;
            EXPECT_EQ(back->DefinitionTime, 50) << c.name;
            EXPECT_EQ(back->ClarityTime, 80) << c.name;
        } else {
            EXPECT_EQ(back->RTControlMode, 4) << c.name;
            EXPECT_EQ(back->ClarityTime, 60) << c.name;
        }
    }
}

TEST(MeasurementFile, StoredSettingsOutOfRangeAreReplaced)
{
    auto d = filledDocument();
    const Bytes good = Zyl::EncodeMeasurementFile(*d);
    const Tail t(good, *d);
    struct Case {
        const char* name;
        std::function<void(Bytes&)> patch;
        std::function<void(const MeasurementDocument&)> check;
    };
    // Each case patches one stored value and checks what the full read makes of it.
    const Case cases[] = {
        {"factor 2", [&](Bytes& b) { putInt32(b, t.factor(), 2); },
         [](const MeasurementDocument& m) { EXPECT_EQ(m.FormDownSampleFactor, 1); }},
        {"factor 50 stays", [&](Bytes& b) { putInt32(b, t.factor(), 50); },
         [](const MeasurementDocument& m) {
             EXPECT_EQ(m.FormDownSampleFactor, 50);
             EXPECT_EQ(m.MLSLength, 4096);
         }},
        {"rate 32000", [&](Bytes& b) { putInt32(b, t.rate(), 32000); },
         [](const MeasurementDocument& m) { EXPECT_EQ(m.FormSampleFrequency, 44100); }},
        {"RT mode 0", [&](Bytes& b) { putInt32(b, t.rt, 0); },
         [](const MeasurementDocument& m) {
             EXPECT_EQ(m.RTControlMode, 3);
             EXPECT_EQ(m.DefinitionTime, 50);
             EXPECT_EQ(m.ClarityTime, 80);
         }},
        {"RT mode 7", [&](Bytes& b) { putInt32(b, t.rt, 7); },
         [](const MeasurementDocument& m) {
             EXPECT_EQ(m.RTControlMode, 3);
             EXPECT_EQ(m.DefinitionTime, 50);
             EXPECT_EQ(m.ClarityTime, 80);
         }},
        {"RT mode 6 stays", [&](Bytes& b) { putInt32(b, t.rt, 6); },
         [](const MeasurementDocument& m) {
             EXPECT_EQ(m.RTControlMode, 6);
             EXPECT_EQ(m.DefinitionTime, 40);
         }},
        {"sequential full range", [&](Bytes& b) { putInt32(b, t.sequential(), 1); },
         [](const MeasurementDocument& m) { EXPECT_EQ(m.MLSLength, 32768); }},
        {"sequential low frequency",
         [&](Bytes& b) {
             putInt32(b, t.sequential(), 1);
             putInt32(b, t.factor(), 64);
         },
         [](const MeasurementDocument& m) { EXPECT_EQ(m.MLSLength, 1024); }},
        {"no psycho-acoustic settings", [](Bytes& b) { putFloat(b, 352802 + 4 * 53, 0.0f); },
         [](const MeasurementDocument& m) {
             EXPECT_EQ(m.FormConfig.PsycOnOff, 1);
             EXPECT_EQ(m.FormConfig.PsycGateTime, 7.0f);
             EXPECT_EQ(m.FormConfig.PsycLFResolution, 0.5f);
             EXPECT_EQ(m.FormConfig.ShelfTime, 12);
             EXPECT_EQ(m.FormConfig.ShelfLevel, -8.0f);
         }},
    };
    // These are the defaults handed to the reader. Each value differs from the filled document's,
    // so the copy is visible.
    MeasurementConfig psyc;
    psyc.PsycOnOff = 1;
    psyc.PsycGateTime = 7.0f;
    psyc.PsycLFResolution = 0.5f;
    psyc.ShelfTime = 12;
    psyc.ShelfLevel = -8.0f;
    // The same options serve every case. Only the psycho-acoustic case depends on them.
    Zyl::MeasurementReadOptions options;
    options.psycDefaults = &psyc;
    for (const Case& c : cases) {
        Bytes file = good;
        c.patch(file);
        auto back = std::make_unique<MeasurementDocument>();
        const auto result = Zyl::DecodeMeasurementFile(file, *back, options);
        ASSERT_TRUE(result.ok) << c.name;
        SCOPED_TRACE(c.name);
        c.check(*back);
    }
}

TEST(MeasurementFile, StoppingAfterTheSequentialFlagKeepsWhatIsStored)
{
    auto d = filledDocument();
    // With the flag set, the prefix read must return 1 for it.
    d->SequentialTrue = 1;
    Bytes file = Zyl::EncodeMeasurementFile(*d);
    const Tail t(file, *d);
    // Values the full reader would replace, and a file cut right after the
    // flag: the prefix reader takes them as stored and needs nothing more.
    putInt32(file, t.rate(), 0);
    putInt32(file, t.factor(), 0);
    putFloat(file, 352802 + 4 * 53, 0.0f);
    file.resize(t.sequential() + 4);

    Zyl::MeasurementReadOptions prefix;
    prefix.stopAfterSequentialFlag = true;
    auto back = std::make_unique<MeasurementDocument>();
    // These marker values lie after the flag, so the prefix read must leave them alone.
    back->RTControlMode = 5;
    back->ViewRecords[3].UpperX = 777;
    back->CreationDate = "kept";
    const auto result = Zyl::DecodeMeasurementFile(file, *back, prefix);
    ASSERT_TRUE(result.ok);
    EXPECT_FALSE(result.earlierLayout);
    // The prefix read keeps the zeros as stored.
    EXPECT_EQ(back->FormSampleFrequency, 0);
    EXPECT_EQ(back->FormDownSampleFactor, 0);
    EXPECT_EQ(back->FormConfig.PsycGateTime, 0.0f);
    EXPECT_EQ(back->SequentialTrue, 1);
    EXPECT_EQ(back->FormRefAverageSPL, 84.5f);
    EXPECT_EQ(back->FormSPLCalibrated, 1);
    EXPECT_EQ(back->FormInfo[10], "line 10");
    EXPECT_EQ(back->LinearCurves[1].Title, "linear");
    // The packed samples are read in the same way as in the full read.
    EXPECT_EQ(back->SystemSamples[154350], d->ReferenceSamples[0]);
    EXPECT_EQ(back->ReferenceSamples[22050], d->ReferenceSamples[22050]);
    // Nothing after the flag is read or derived.
    EXPECT_EQ(back->RTControlMode, 5);
    EXPECT_EQ(back->ViewRecords[3].UpperX, 777);
    EXPECT_EQ(back->CreationDate, "kept");
    // MLSLength is not derived, so the fresh document's 0 remains.
    EXPECT_EQ(back->MLSLength, 0);

    // The full reader refuses nothing here either, but replaces.
    auto full = std::make_unique<MeasurementDocument>();
    // The full read accepts the cut file but replaces the zero rate and factor with 44100 and 1.
    ASSERT_TRUE(Zyl::DecodeMeasurementFile(file, *full).ok);
    EXPECT_EQ(full->FormSampleFrequency, 44100);
    EXPECT_EQ(full->FormDownSampleFactor, 1);

    // Ending inside the information lines is refused in both modes.
    Bytes cut(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(t.rate() - 3));
    auto untouched = std::make_unique<MeasurementDocument>();
    EXPECT_FALSE(Zyl::DecodeMeasurementFile(cut, *untouched, prefix).ok);
    EXPECT_EQ(untouched->FormInfo[0], "");
}

// The shortened read (overlay Add, averaging Add File) judges the stored
// rate and factor as File > Open does: what Open replaces, it refuses.
TEST(MeasurementFile, TheShortenedReadRefusesARateOrFactorTheFullReadReplaces)
{
    auto d = filledDocument();
    const Bytes good = Zyl::EncodeMeasurementFile(*d);
    const Tail t(good, *d);
    struct Case {
        std::int32_t rate, factor;
        const char* cause; // empty: accepted as stored
        std::int32_t fullRate, fullFactor;
    };
    // Rates other than 44100 and 48000, and factors other than 1, 50 and 64, are refused in the
    // prefix read. The full read replaces them with 44100 and 1. A stored 0 is accepted by the
    // prefix read.
    const Case cases[] = {
        // A file found outside the project: 15 Hz and a factor from garbage.
        {15, -1054867456, "The stored sample rate of 15 Hz is neither 44100 nor 48000 Hz.", 44100, 1},
        {44100, -1054867456, "The stored down-sample factor -1054867456 is not 1, 50 or 64.", 44100, 1},
        {48000, 2, "The stored down-sample factor 2 is not 1, 50 or 64.", 48000, 1},
        {96000, 1, "The stored sample rate of 96000 Hz is neither 44100 nor 48000 Hz.", 44100, 1},
        {48000, 50, "", 48000, 50},
        {44100, 64, "", 44100, 64},
        {0, 0, "", 44100, 1}, // not stored: the callers' defaults
    };
    Zyl::MeasurementReadOptions prefix;
    prefix.stopAfterSequentialFlag = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, factor " + std::to_string(c.factor));
        Bytes file = good;
        // Each case patches the rate and factor into a copy of the good file.
        putInt32(file, t.rate(), c.rate);
        putInt32(file, t.factor(), c.factor);
        auto back = std::make_unique<MeasurementDocument>();
        back->FormInfo[0] = "untouched";
        const auto r = Zyl::DecodeMeasurementFile(file, *back, prefix);
        // On acceptance the prefix read keeps both values as stored; on refusal the document keeps
        // its marker line.
        EXPECT_EQ(r.ok, std::string(c.cause).empty());
        EXPECT_EQ(r.cause.toStdString(), c.cause);
        if (r.ok) {
            EXPECT_EQ(back->FormSampleFrequency, c.rate);
            EXPECT_EQ(back->FormDownSampleFactor, c.factor);
        } else {
            EXPECT_EQ(r.message, "Error 2951");
            EXPECT_EQ(back->FormInfo[0], "untouched");
        }
        // The full read of the same bytes always succeeds and returns the replaced pair.
        auto full = std::make_unique<MeasurementDocument>();
        ASSERT_TRUE(Zyl::DecodeMeasurementFile(file, *full).ok);
        EXPECT_EQ(full->FormSampleFrequency, c.fullRate);
        EXPECT_EQ(full->FormDownSampleFactor, c.fullFactor);
    }
}

// A stored text's length is unsigned: 32768..65535 bytes, which the signed
// reading took for negative, come back whole, and the writer refuses what
// no length can announce instead of cutting it.
TEST(MeasurementFile, TextsUpTo65535BytesAreKeptAndLongerOnesAreNotWritten)
{
    auto d = filledDocument();
    // 40000 and 32768 are above 32767, and 65535 is the largest value a 2-byte length holds. All
    // three must come back whole.
    d->FormInfo[10] = std::string(40000, 'i');
    d->LinearCurves[1].Title = std::string(65535, 't');
    d->ImpulseCurves[0].GateWindow = std::string(32768, 'g');
    // Encoding succeeds, so the result is not empty.
    const Bytes file = Zyl::EncodeMeasurementFile(*d);
    ASSERT_FALSE(file.empty());
    auto back = std::make_unique<MeasurementDocument>();
    const auto r = Zyl::DecodeMeasurementFile(file, *back);
    ASSERT_TRUE(r.ok) << r.cause.toStdString();
    EXPECT_EQ(back->FormInfo[10], d->FormInfo[10]);
    EXPECT_EQ(back->LinearCurves[1].Title, d->LinearCurves[1].Title);
    EXPECT_EQ(back->ImpulseCurves[0].GateWindow, d->ImpulseCurves[0].GateWindow);
    // Writing the document read back gives the same bytes, so the long texts round-trip exactly.
    EXPECT_EQ(Zyl::EncodeMeasurementFile(*back), file);

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath("long.zyl");
    // This successful write is the file the refused write below must leave untouched.
    ASSERT_TRUE(Zyl::WriteMeasurementFile(*d, path));
    // 65536 bytes is one more than a 2-byte length can hold.
    d->FormInfo[8] = std::string(65536, 'x');
    d->saved = 0;
    QString error;
    // The encoder returns no bytes and reports the length in error rather than storing a shortened
    // text.
    EXPECT_TRUE(Zyl::EncodeMeasurementFile(*d, &error).empty());
    EXPECT_EQ(error, "A text of 65536 bytes is longer than the 65535 bytes a file can hold for it.");
    // The write gives the same cause, prefixed with "Cannot write" and the path.
    EXPECT_FALSE(Zyl::WriteMeasurementFile(*d, path, &error));
    EXPECT_EQ(error, "Cannot write " + path +
                         ": A text of 65536 bytes is longer than the 65535 bytes a file "
                         "can hold for it.");
    // saved stays 0 because nothing was written.
    EXPECT_EQ(d->saved, 0);
    Bytes kept;
    ASSERT_TRUE(Zyl::ReadWholeFile(path, &kept));
    // The earlier file on disk still equals the earlier encoding.
    EXPECT_EQ(kept, file) << "the file written before stays as it was";
}

TEST(NewMeasurementHandOver, TakesTheBuffersAndTheTemplate)
{
    // The buffers hold 441001 samples. Mic samples cycle through 0..2999 and every reference
    // sample is 5, so entries the load clears show up as 0.
    std::vector<std::int16_t> mic(441001), ref(441001);
    for (std::size_t i = 0; i < mic.size(); ++i) {
        mic[i] = static_cast<std::int16_t>(i % 3000);
        ref[i] = 5;
    }
    MeasurementConfig templ;
    // The template differs from the defaults in several fields. The checks show which of them the
    // load takes and which it resets.
    Module1::SetDefaultConfiguration(templ);
    templ.TwoChannel = 0;
    templ.OneTwelfth = 1;
    templ.ETCFive = 1;
    templ.ImpulseLength = 777;
    templ.SPLCalibratedFlag = 1;
    templ.Reserved52 = 9;
    MicCalibrationTable cal;
    cal.PointCount = 12;
    cal.Magnitude[3] = 1.5f;

    auto d = std::make_unique<MeasurementDocument>();
    // The document's own impulse length of 32768 is kept over the template's 777.
    d->FormConfig.ImpulseLength = 32768;
    Zyl::NewMeasurementHandOver h;
    h.MicImpulse = mic;
    h.ReferenceImpulse = ref;
    h.SampleDelay = 12;
    h.DownSampleFactor = 1;
    h.SPLCalibrated = 1;
    h.RefAverageSPL = 80.0f;
    h.RefLowAverageSPL = 70.0f;
    h.MicCalibration = &cal;
    h.NewMeasurementConfig = &templ;
    h.SampleFrequency = 48000;
    h.now = QDateTime(QDate(2024, 3, 5), QTime(9, 8, 7));
    // Loading fills the document from the hand-over. It also changes the caller's buffers:
    // mic[262144] and ref[100] read 0 afterwards.
    Zyl::LoadFromBuffers(*d, h);

    EXPECT_EQ(d->FormConfig.TwoChannel, 0);
    // OneTwelfth, ETCFive and Reserved52 end up 0 although the template sets them.
    EXPECT_EQ(d->FormConfig.OneTwelfth, 0);
    EXPECT_EQ(d->FormConfig.ETCFive, 0);
    EXPECT_EQ(d->FormConfig.ImpulseLength, 32768);
    EXPECT_EQ(d->FormConfig.Reserved52, 0u);
    EXPECT_EQ(d->FormConfig.RTStart, 50);
    EXPECT_EQ(d->CreationDate, "05/03/2024 09:08:07");
    EXPECT_EQ(d->FormInfo[5], "Created: 05/03/2024 09:08:07");
    EXPECT_EQ(d->FormInfo[4], "SPL Calibrated");
    EXPECT_EQ(d->FormMicCalibration, cal);
    EXPECT_EQ(d->FormSampleDelay, 12);
    EXPECT_EQ(d->SpeedOfSound, 343.0f);
    EXPECT_EQ(d->RTControlMode, 3);
    EXPECT_EQ(d->DefinitionTime, 50);
    EXPECT_EQ(d->ClarityTime, 80);
    EXPECT_EQ(d->CSDTDGateType, 4);
    // The system samples take the mic buffer through index 262144, where 262144 % 3000 = 1144.
    EXPECT_EQ(d->SystemSamples[262144], 262144 % 3000);
    // The mic entry at index 262144 is cleared, while the one after it keeps its value.
    EXPECT_EQ(mic[262144], 0);
    EXPECT_EQ(mic[262145], 262145 % 3000); // beyond the window's samples
    EXPECT_EQ(ref[100], 0);
    // One channel: the reference is a single pulse 50 ms in.
    int pulses = 0;
    // Counts the non-zero reference samples, which must be exactly one.
    for (std::size_t i = 0; i < d->ReferenceSamples.size(); ++i)
        if (d->ReferenceSamples[i] != 0)
            ++pulses;
    EXPECT_EQ(pulses, 1);
    // 50 ms at 48000 Hz is 0.05 * 48000 = 2400 samples, and the pulse there has the value 30000.
    EXPECT_EQ(d->ReferenceSamples[2400], 30000);
}

TEST(FixFormInfo, ComposesTheLines)
{
    auto d = std::make_unique<MeasurementDocument>();
    Module1::SetDefaultConfiguration(d->FormConfig);
    // The path mixes both separators. The file line takes what follows the last separator of
    // either kind: "NewTest_ 3.zyl".
    d->FileName = "C:\\data\\room/NewTest_ 3.zyl";
    d->FormSampleFrequency = 44100;
    d->FormDownSampleFactor = 1;
    d->MLSLength = 32768;
    d->SequentialTrue = 1;
    d->FormSPLCalibrated = 0;
    d->CreationDate = "01/02/2023 03:04:05";
    d->FormInfo[3] = "kept";
    d->FormInfo[7] = "old period";
    Zyl::FixFormInfo(*d, "/cal/mic.cal");
    EXPECT_EQ(d->FormInfo[1], "Two Channel Measurement");
    EXPECT_EQ(d->FormInfo[2], "Mic *.cal: mic.cal");
    EXPECT_EQ(d->FormInfo[3], "kept");
    EXPECT_EQ(d->FormInfo[4], "SPL Uncalibrated");
    EXPECT_EQ(d->FormInfo[5], "01/02/2023 03:04:05");
    EXPECT_EQ(d->FormInfo[6], "File: NewTest_ 3.zyl");
    // 32768 / 44100 is about 0.743 s, written as " .74": a leading blank and no zero before the
    // point.
    EXPECT_EQ(d->FormInfo[7], "MLS T =  .74 sec");

    // A long full-range sweep at 48000 Hz: the line is rewritten only while
    // it is short.
    d->FormInfo[3].clear();
    d->FormInfo[7].clear();
    d->SequentialTrue = 0;
    d->FormSampleFrequency = 48000;
    d->MLSLength = 262143;
    d->FormConfig.TestSignalDistribution = 1;
    d->FormConfig.TwoChannel = 0;
    d->FormConfig.FromCD = 1;
    Zyl::FixFormInfo(*d, "");
    // FromCD set with one channel names the test-CD measurement.
    EXPECT_EQ(d->FormInfo[1], "Test CD Measurement");
    EXPECT_EQ(d->FormInfo[3], "Fs = 48000 Hz");
    // 262143 / 48000 is about 5.461 s, written as " 5.46".
    EXPECT_EQ(d->FormInfo[7], "Sweep T =  5.46 sec");
    d->FormConfig.TestSignalDistribution = 5;
    d->FormInfo[7].clear();
    Zyl::FixFormInfo(*d, "");
    EXPECT_EQ(d->FormInfo[7], "");
}

TEST(FixFormInfo, AnAverageNamesItsFilesAndAperture)
{
    auto d = std::make_unique<MeasurementDocument>();
    d->FormConfig.FileAverage = 1;
    d->FormConfig.NumberOfFiles = 4;
    d->FormConfig.Aperature = 2.5f;
    d->FormConfig.TestSignalDistribution = 0;
    d->FormSPLCalibrated = 1;
    d->FormInfo[6] = "File: old";
    Zyl::FixFormInfo(*d, "");
    // FixFormInfo copies the document's SPL calibration into the configuration's flag.
    EXPECT_EQ(d->FormConfig.SPLCalibratedFlag, 1);
    EXPECT_EQ(d->FormInfo[1], "Frequency Domain Average");
    EXPECT_EQ(d->FormInfo[4], "Number Of Files:  4");
    EXPECT_EQ(d->FormInfo[6], "Aperature =  2.5 ms");
    // The fresh document's MLSLength is 0, so the period reads " 0".
    EXPECT_EQ(d->FormInfo[7], "MLS T =  0 sec");
}

} // namespace

// The reader takes no more than a measurement file can hold: the largest
// the layout allows (every text at 65535 bytes, the longest date) is read
// whole; one byte more, or a 260 MB file (sparse), is refused by its size
// before a byte is read, and the window keeps what it had.
TEST(MeasurementFile, TheLargestFileTheLayoutAllowsIsReadAndNoLargerOne)
{
    auto d = filledDocument();
    const std::string longest(Zyl::MaxStoredTextBytes, 'w');
    auto fill = [&](auto& set) {
        for (std::size_t i = 0; i < set.size(); ++i) {
            set[i].Title = longest;
            set[i].GateWindow = longest;
        }
    };
    fill(d->ImpulseCurves);
    fill(d->LinearCurves);
    fill(d->LogCurves);
    fill(d->LFCurves);
    fill(d->RTCurves);
    fill(d->ETCCurves);
    fill(d->PhaseCurves);
    fill(d->CSDCurves);
    d->FormInfo.fill(longest);
    // The date is filled to its capacity, its longest allowed length.
    d->CreationDate = std::string(MeasurementDocument::CreationDateCapacity, '1');
    const Bytes file = Zyl::EncodeMeasurementFile(*d);
    // This encoding is the largest file the layout allows, and its size is the reader's limit.
    ASSERT_EQ(static_cast<qint64>(file.size()), Zyl::LargestMeasurementFileBytes);

    QTemporaryDir dir;
    const QString largest = QDir(dir.path()).filePath("largest.zyl");
    ASSERT_TRUE(Zyl::SafeWriteFile(largest, file));
    auto back = std::make_unique<MeasurementDocument>();
    // Reading the largest file succeeds, and the last impulse-set-sized CSD record's title comes
    // back whole.
    const auto read = Zyl::ReadMeasurementFile(largest, *back);
    ASSERT_TRUE(read.ok) << read.cause.toStdString();
    EXPECT_EQ(back->CSDCurves[8].Title, longest);

    Bytes longer = file;
    // One byte past the limit.
    longer.push_back(' ');
    const QString over = QDir(dir.path()).filePath("over.zyl");
    ASSERT_TRUE(Zyl::SafeWriteFile(over, longer));
    const QString huge = QDir(dir.path()).filePath("huge.zyl");
    {
        QFile h(huge);
        ASSERT_TRUE(h.open(QIODevice::WriteOnly));
        // resize extends the file without writing data, so on file systems that support it a 260
        // MB file takes little disk space.
        ASSERT_TRUE(h.resize(260LL * 1000 * 1000));
    }
    // Both files are refused by their size alone, with a cause naming the path and the limit, and
    // the document's file name stays as it was.
    for (const QString& path : {over, huge}) {
        SCOPED_TRACE(path.toStdString());
        auto target = std::make_unique<MeasurementDocument>();
        target->FormFileName = "old.zyl";
        const auto result = Zyl::ReadMeasurementFile(path, *target);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.cause, QStringLiteral("Cannot read %1: it is larger than %2 bytes")
                                    .arg(path)
                                    .arg(Zyl::LargestMeasurementFileBytes));
        EXPECT_EQ(target->FormFileName, "old.zyl");
    }
}
