/*
 * Checks the curve-set layer in two parts. The first is the fixed byte layout a CurveRecord is
 * stored in, and how reads refuse damaged bytes. The second is the Module1 routines that add,
 * delete, clear, shift, round, subtract and blank curves in a set, where element 0 is a header and
 * each element from 1 up holds one curve. Two local helpers build the inputs: makeBuffer gives a
 * CurveBufferRecord evenly spaced x values and one level, and fillSet empties a set and adds
 * curves through AddCurve so that each curve's title, gate time and levels tell it apart. Most
 * tests compare the result against a copy taken before the call, or against the numbers the
 * helpers put in.
 */
#include "document/BinaryIO.h"
#include "document/CurveRecord.h"
#include "document/CurveSets.h"
#include "document/Messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace Zyl;

namespace {

// A buffer of n points whose x values are base, base + step, ... and whose
// levels are `level` + curve-identifying offsets.
CurveBufferRecord makeBuffer(int n, float level, float x0 = 0.0f, float step = 1.0f, float gate = 5.0f)
{
    CurveBufferRecord b;
    b.PointCount = n;
    b.GateTime = gate;
    // Only the first n entries of X and Level are set, and later entries keep the default record's
    // values. With n = 0 the buffer is a curve of no points, which AddCurve still accepts.
    for (int i = 0; i < n; ++i) {
        // For x0 100, step 10 and n 4, the x values run 100, 110, 120, 130, which the AddCurve
        // test reads back in X[3].
        b.X[i] = x0 + step * i;
        b.Level[i] = level;
    }
    return b;
}

// A set with `counts.size()` curves; curve c (1-based) has counts[c-1]
// points, levels 100 c + index, x values index, gate time c, title "c<c>".
template <std::size_t N>
void fillSet(CurveSet<N>& set, const std::vector<int>& counts)
{
    // The set is emptied up to its last index first, so a set filled earlier in the same test
    // keeps none of its curves. Gate times survive the clear, but each AddCurve below writes its
    // own.
    Module1::ClearCurveRecords(set, CurveSet<N>::LastIndex);
    int c = 1;
    for (int n : counts) {
        // The gate time is the curve's 1-based number, which lets later checks tell curves apart
        // after they move.
        CurveBufferRecord b = makeBuffer(n, 0.0f, 0.0f, 1.0f, float(c));
        for (int i = 0; i < n; ++i)
            b.Level[i] = 100.0f * c + i;
        // Inside a void helper, ASSERT_TRUE returns only from fillSet; the test goes on, with the
        // failure recorded. Each add also writes its gate window into the header, so the header
        // ends up holding the last one, for example "w3" after three curves.
        ASSERT_TRUE(Module1::AddCurve(set, b, "c" + std::to_string(c), "w" + std::to_string(c)));
        ++c;
    }
}

} // namespace

TEST(CurveRecordStoredForm, HammingAndTitleTIs8040BytesFieldByField)
{
    CurveRecord r;
    r.CurveCount = 2;
    r.Slot = 1;
    r.GateTime = 5.0f;
    r.GateWindow = "Hamming";
    r.PointCount = 3;
    r.Reserved = -7;
    r.Level[0] = 1.5f;
    r.Level[1000] = -2.0f;
    r.X[0] = 20.0f;
    r.X[1000] = 24000.0f;
    r.Title = "t";

    // Layout, traced from the offsets below: three 4-byte fields (12 bytes), then the gate window
    // as a 2-byte length and 7 characters (to 21), then PointCount and Reserved (to 29). After
    // them come 1001 levels and 1001 x values at 4 bytes each (to 8037), and finally the title as
    // a 2-byte length and 1 character, 8040 in all.
    BinaryWriter w;
    WriteCurveRecord(w, r);
    ASSERT_EQ(w.size(), 8040u);
    EXPECT_EQ(StoredCurveRecordSize(r), 8040u);

    const Bytes& b = w.bytes();
    // Rebuilds a little-endian 32-bit value from four bytes. The top byte is widened to unsigned
    // before the shift, so shifting it into bit 31 stays defined.
    auto i32 = [&](std::size_t off) {
        return std::int32_t(b[off] | (b[off + 1] << 8) | (b[off + 2] << 16) | (std::uint32_t(b[off + 3]) << 24));
    };
    EXPECT_EQ(i32(0), 2);
    EXPECT_EQ(i32(4), 1);
    EXPECT_EQ(i32(8), 0x40A00000); // 5.0f
    // Bytes 12 and 13 hold the gate window's length, 7, low byte first.
    EXPECT_EQ(b[12], 7);
    EXPECT_EQ(b[13], 0);
    EXPECT_EQ(std::string(b.begin() + 14, b.begin() + 21), "Hamming");
    EXPECT_EQ(i32(21), 3);
    EXPECT_EQ(i32(25), -7);
    EXPECT_EQ(i32(29), 0x3FC00000);            // Level[0] = 1.5
    // The x values start right after the 1001 levels, at 29 + 4 · 1001 = 4033.
    EXPECT_EQ(i32(29 + 4 * 1001), 0x41A00000); // X[0] = 20
    // Bytes 8037 and 8038 hold the title's length, 1, and byte 8039 holds its one character.
    EXPECT_EQ(b[8037], 1);
    EXPECT_EQ(b[8038], 0);
    EXPECT_EQ(b[8039], 't');

    BinaryReader in(b);
    CurveRecord back;
    ASSERT_TRUE(ReadCurveRecord(in, back));
    // atEnd shows the reader took exactly the 8040 bytes that were written.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back.CurveCount, 2);
    EXPECT_EQ(back.Slot, 1);
    EXPECT_EQ(back.GateTime, 5.0f);
    EXPECT_EQ(back.GateWindow, "Hamming");
    EXPECT_EQ(back.PointCount, 3);
    EXPECT_EQ(back.Reserved, -7);
    // Whole arrays are compared, so entries past PointCount 3, such as Level[1000], must also
    // survive the round trip.
    EXPECT_EQ(back.Level, r.Level);
    EXPECT_EQ(back.X, r.X);
    EXPECT_EQ(back.Title, "t");
}

TEST(CurveRecordStoredForm, SetRoundTripKeepsElementsAboveTheCount)
{
    OverlayCurveSet set;
    fillSet(set, {3, 5});
    // Element 7 lies above the two curves the header counts, yet the write must still carry it.
    set[7].Title = "stale";
    set[7].Level[4] = 9.0f;
    BinaryWriter w;
    WriteCurveSet(w, set);
    // Every element of the set is written in full, so the expected size is the sum of each
    // record's stored size, whatever the curve count.
    std::size_t expected = 0;
    for (const CurveRecord& r : set)
        expected += StoredCurveRecordSize(r);
    ASSERT_EQ(w.size(), expected);

    OverlayCurveSet back;
    BinaryReader in(w.bytes());
    ASSERT_TRUE(ReadCurveSet(in, back));
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(back[0].CurveCount, 2);
    EXPECT_EQ(back[2].PointCount, 5);
    EXPECT_EQ(back[7].Title, "stale");
    EXPECT_EQ(back[7].Level[4], 9.0f);
}

TEST(CurveRecordStoredForm, BadRecordsAreRefusedAndLeaveTheTargetAlone)
{
    CurveRecord good;
    good.GateWindow = "Hamming";
    good.Title = "title";
    // 1001 is the highest point count a read accepts, so this record sits on the edge that the
    // 1002 case crosses.
    good.PointCount = 1001;
    BinaryWriter w;
    WriteCurveRecord(w, good);
    const Bytes valid = w.bytes();
    // PointCount follows the three 4-byte fields and the 2 + 7 bytes of "Hamming".
    const std::size_t pointCountAt = 14 + 7;

    // Returns a copy of the valid bytes with one 32-bit field replaced, low byte first.
    auto withInt32 = [&](std::size_t off, std::int32_t v) {
        Bytes b = valid;
        for (int k = 0; k < 4; ++k)
            b[off + k] = std::uint8_t(std::uint32_t(v) >> (8 * k));
        return b;
    };
    // Returns a copy with one 2-byte string length replaced, low byte first.
    auto withLength = [&](std::size_t off, std::int16_t len) {
        Bytes b = valid;
        b[off] = std::uint8_t(len & 0xff);
        b[off + 1] = std::uint8_t((len >> 8) & 0xff);
        return b;
    };

    // A cut before a string's length is Truncated, while a length asking for more bytes than
    // remain is StringTooLong. The title's length sits 7 bytes from the end (2 length bytes plus
    // the 5 of "title"), so dropping 2 bytes or setting that length to 6 each leaves too few.
    struct Case {
        const char* name;
        Bytes data;
        CurveReadError why;
    } cases[] = {
        {"empty", {}, CurveReadError::Truncated},
        {"header only", Bytes(valid.begin(), valid.begin() + 12), CurveReadError::Truncated},
        {"cut in the levels", Bytes(valid.begin(), valid.begin() + 3000), CurveReadError::Truncated},
        {"cut in the title", Bytes(valid.begin(), valid.end() - 2), CurveReadError::StringTooLong},
        {"gate window longer than the file", withLength(12, 30000), CurveReadError::StringTooLong},
        {"title longer than the file", withLength(valid.size() - 7, 6), CurveReadError::StringTooLong},
        {"point count 1002", withInt32(pointCountAt, 1002), CurveReadError::BadPointCount},
        {"negative point count", withInt32(pointCountAt, -1), CurveReadError::BadPointCount},
    };
    for (const Case& c : cases) {
        CurveRecord target;
        // Each case gets a fresh target with a known title, so any partial write before a refusal
        // would show here.
        target.Title = "untouched";
        BinaryReader in(c.data);
        CurveReadError why = CurveReadError::None;
        EXPECT_FALSE(ReadCurveRecord(in, target, &why)) << c.name;
        EXPECT_EQ(why, c.why) << c.name;
        EXPECT_EQ(target.Title, "untouched") << c.name;
    }

    // The unaltered bytes still read, so each refusal above comes from its one changed field.
    BinaryReader in(valid);
    CurveRecord r;
    EXPECT_TRUE(ReadCurveRecord(in, r));
    EXPECT_EQ(r.PointCount, 1001);
}

TEST(CurveRecordStoredForm, SetWithHeaderCountAboveItsBoundIsRefused)
{
    // -1 and 5 lie outside the curve counts an ImpulseCurveSet accepts; 4, checked below, is read
    // without complaint.
    for (std::int32_t count : {-1, 5}) {
        ImpulseCurveSet set;
        set[0].CurveCount = count;
        BinaryWriter w;
        WriteCurveSet(w, set);
        ImpulseCurveSet back;
        // When the header's count is refused, back must stay as it was.
        back[1].Title = "untouched";
        BinaryReader in(w.bytes());
        CurveReadError why = CurveReadError::None;
        EXPECT_FALSE(ReadCurveSet(in, back, &why)) << count;
        EXPECT_EQ(why, CurveReadError::BadCurveCount);
        EXPECT_EQ(back[1].Title, "untouched");
    }
    ImpulseCurveSet full;
    full[0].CurveCount = 4;
    BinaryWriter w;
    WriteCurveSet(w, full);
    BinaryReader in(w.bytes());
    ImpulseCurveSet back;
    EXPECT_TRUE(ReadCurveSet(in, back));
}

TEST(AddCurve, FirstCurveFillsHeaderAndElementOne)
{
    LinearCurveSet set;
    CurveBufferRecord b = makeBuffer(4, 3.0f, 100.0f, 10.0f, 7.5f);
    ASSERT_TRUE(Module1::AddCurve(set, b, "first", "Hamming"));
    // Element 0 is the header: it holds the count and Slot 0, plus the gate time, gate window and
    // point count of the last curve added. Element 1 holds the curve itself, with Slot 1, the
    // title and an empty gate window.
    EXPECT_EQ(set[0].CurveCount, 1);
    EXPECT_EQ(set[1].CurveCount, 1);
    EXPECT_EQ(set[0].Slot, 0);
    EXPECT_EQ(set[1].Slot, 1);
    EXPECT_EQ(set[0].GateTime, 7.5f);
    EXPECT_EQ(set[0].GateWindow, "Hamming");
    EXPECT_EQ(set[0].PointCount, 4);
    EXPECT_EQ(set[1].PointCount, 4);
    EXPECT_EQ(set[1].GateTime, 7.5f);
    EXPECT_EQ(set[1].GateWindow, "");
    EXPECT_EQ(set[1].Title, "first");
    EXPECT_EQ(set[1].X[3], 130.0f);
    EXPECT_EQ(set[1].Level[3], 3.0f);
    // Element 2 is not used yet, so its slot is still 0.
    EXPECT_EQ(set[2].Slot, 0);

    // A curve of no points is still a curve.
    ASSERT_TRUE(Module1::AddCurve(set, makeBuffer(0, 0.0f, 0.0f, 1.0f, 2.0f), "empty", "N/A"));
    // The second add raises the count in element 1 as well, and the header now shows the new
    // curve's 0 points and its "N/A" window.
    EXPECT_EQ(set[0].CurveCount, 2);
    EXPECT_EQ(set[1].CurveCount, 2);
    EXPECT_EQ(set[2].Title, "empty");
    EXPECT_EQ(set[2].GateTime, 2.0f);
    EXPECT_EQ(set[0].PointCount, 0);
    EXPECT_EQ(set[0].GateWindow, "N/A");
}

TEST(AddCurve, FullSetIsLeftUnchanged)
{
    RTCurveSet set;
    fillSet(set, {2, 2});
    // Two curves fill this RTCurveSet, so a third is refused with false and nothing moves.
    EXPECT_FALSE(Module1::AddCurve(set, makeBuffer(2, 0.0f), "third", "x"));
    EXPECT_EQ(set[0].CurveCount, 2);
    EXPECT_EQ(set[2].Title, "c2");
}

TEST(AddCurve, UsesTheProgramWideBuffer)
{
    // The three-argument AddCurve takes its points from the program-wide Module1::CurveBuffer,
    // which this test overwrites and does not restore.
    Module1::CurveBuffer = makeBuffer(2, 1.0f);
    PhaseCurveSet set;
    ASSERT_TRUE(Module1::AddCurve(set, "global", "Blackman"));
    EXPECT_EQ(set[1].PointCount, 2);
    EXPECT_EQ(set[0].GateWindow, "Blackman");
}

TEST(DeleteCurve, PointCountsMoveWithTheirCurves)
{
    OverlayCurveSet set;
    // Curve 2 fills all 1001 points. Once it is deleted, curve 3 with its 3 points must not
    // inherit any level past index 2.
    fillSet(set, {10, 1001, 3});
    ASSERT_TRUE(Module1::DeleteCurve(2, set));
    EXPECT_EQ(set[0].CurveCount, 2);
    EXPECT_EQ(set[1].Title, "c1");
    EXPECT_EQ(set[1].PointCount, 10);
    EXPECT_EQ(set[2].Title, "c3");
    EXPECT_EQ(set[2].PointCount, 3);
    EXPECT_EQ(set[2].GateTime, 3.0f);
    EXPECT_EQ(set[2].GateWindow, "");
    EXPECT_EQ(set[2].Level[2], 302.0f);
    EXPECT_EQ(set[2].Level[3], 0.0f); // nothing of the deleted long curve is left
    // Slot is renumbered to the element's new place, not carried over from the curve's old place
    // 3.
    EXPECT_EQ(set[2].Slot, 2);
    // The freed place.
    EXPECT_EQ(set[3].Title, " ");
    // The emptied last element gets a title of one space and a gate window of "0", not empty
    // strings, and its Slot stays equal to its index.
    EXPECT_EQ(set[3].GateWindow, "0");
    EXPECT_EQ(set[3].GateTime, 0.0f);
    EXPECT_EQ(set[3].PointCount, 0);
    EXPECT_EQ(set[3].Level[0], 0.0f);
    EXPECT_EQ(set[3].X[2], 0.0f);
    EXPECT_EQ(set[3].Slot, 3);

    // The long curve moves down whole.
    fillSet(set, {3, 4, 1001});
    ASSERT_TRUE(Module1::DeleteCurve(1, set));
    EXPECT_EQ(set[1].PointCount, 4);
    EXPECT_EQ(set[2].PointCount, 1001);
    // 1300 is curve 3's level at index 1000 (100 · 3 + 1000), now found in place 2.
    EXPECT_EQ(set[2].Level[1000], 1300.0f);
}

TEST(DeleteCurve, FullSetLosesCurveKAndReadsNothingBeyondItsEnd)
{
    for (int k = 1; k <= 8; ++k) {
        // Exactly nine elements on the heap: any read past element 8 is an
        // overflow the sanitiser build reports.
        OverlayCurveSet set;
        fillSet(set, {1, 2, 3, 4, 5, 6, 7, 8});
        ASSERT_TRUE(Module1::DeleteCurve(k, set)) << k;
        EXPECT_EQ(set[0].CurveCount, 7) << k;
        for (int place = 1; place <= 7; ++place) {
            // Places below k keep their curve, and from k on each place holds the curve that was
            // one above it. For k 3, place 3 holds c4 with 4 points.
            const int was = place < k ? place : place + 1;
            EXPECT_EQ(set[place].Title, "c" + std::to_string(was)) << k << " " << place;
            EXPECT_EQ(set[place].PointCount, was) << k << " " << place;
        }
        // Place 8, the last, is freed whichever curve went.
        EXPECT_EQ(set[8].Title, " ") << k;
        EXPECT_EQ(set[8].PointCount, 0) << k;
    }
}

TEST(DeleteCurve, RefusalsChangeNothing)
{
    // Only k above 8 shows a message, even on an empty set, so that bound is checked before the
    // set's own count. Every other refusal is silent.
    struct Case {
        const char* name;
        int k;
        int curves;
        bool message;
    } cases[] = {
        {"k above 8", 9, 3, true},    {"k above 8 on an empty set", 12, 0, true},
        {"empty set", 1, 0, false},   {"k zero", 0, 3, false},
        {"negative k", -2, 3, false}, {"k above the count", 4, 3, false},
    };
    for (const Case& c : cases) {
        // A recorder is made per case, so shown() holds only that case's messages.
        RecordingMessages messages;
        OverlayCurveSet set;
        // Each case has `curves` curves of 5 points; a count of 0 leaves only the cleared set.
        fillSet(set, std::vector<int>(c.curves, 5));
        // A copy taken before the call lets each element be compared field by field afterwards.
        OverlayCurveSet before = set;
        EXPECT_FALSE(Module1::DeleteCurve(c.k, set)) << c.name;
        if (c.message) {
            ASSERT_EQ(messages.shown().size(), 1u) << c.name;
            EXPECT_EQ(messages.shown()[0].text, "Error 3421");
            EXPECT_EQ(messages.shown()[0].title, ApplicationTitle);
            EXPECT_EQ(messages.shown()[0].buttons, MsgButtons::Ok);
        } else {
            EXPECT_TRUE(messages.shown().empty()) << c.name;
        }
        for (std::size_t i = 0; i < set.size(); ++i) {
            EXPECT_EQ(set[i].CurveCount, before[i].CurveCount) << c.name;
            EXPECT_EQ(set[i].Title, before[i].Title) << c.name;
            EXPECT_EQ(set[i].PointCount, before[i].PointCount) << c.name;
            EXPECT_EQ(set[i].Level, before[i].Level) << c.name;
        }
    }
}

TEST(ClearCurves, ClearsPointsAndTitlesButKeepsGates)
{
    LogCurveSet set;
    fillSet(set, {5, 5, 5});
    set[5].Title = "above";
    // With three curves the count is 3, and elements 0 to 3 come back cleared, while element 5
    // above them keeps its title.
    Module1::ClearCurveArray(set);
    for (int i = 0; i <= 3; ++i) {
        EXPECT_EQ(set[i].CurveCount, 0);
        EXPECT_EQ(set[i].Slot, 0);
        EXPECT_EQ(set[i].PointCount, 0);
        EXPECT_EQ(set[i].Title, "");
        EXPECT_EQ(set[i].Level[4], 0.0f);
    }
    // Gate times and gate windows survive the clear: curve 2 keeps its gate time 2, and the header
    // keeps the last window, "w3".
    EXPECT_EQ(set[2].GateTime, 2.0f);
    EXPECT_EQ(set[0].GateWindow, "w3");
    EXPECT_EQ(set[5].Title, "above"); // beyond the count

    Module1::ClearCurveRecords(set, 100); // a last index past the set is cut to it
    // ClearCurveRecords goes by the index it is given, not by the count, so element 5 is cleared
    // now.
    EXPECT_EQ(set[5].Title, "");
    EXPECT_EQ(set[2].GateTime, 2.0f);
}

TEST(NormaliseCurves, ArrayStopsEachCurveAtTwentyKilohertz)
{
    LinearCurveSet set;
    // The first point already reaches 20 kHz: only its level counts.
    CurveBufferRecord b = makeBuffer(3, 0.0f, 20000.0f, 100.0f);
    b.Level[0] = 10.0f;
    b.Level[1] = 50.0f;
    Module1::AddCurve(set, b, "a", "w");
    // The level at the 20 kHz point, 10, is moved to the target 100, so every level rises by 90:
    // 10 becomes 100, 50 becomes 140 and 0 becomes 90.
    Module1::NormaliseCurveArray(set, 100.0f);
    EXPECT_EQ(set[1].Level[0], 100.0f);
    EXPECT_EQ(set[1].Level[1], 140.0f);
    EXPECT_EQ(set[1].Level[2], 90.0f);
}

TEST(NormaliseCurves, BufferRoundedCutsTowardZero)
{
    CurveBufferRecord b = makeBuffer(3, 0.0f);
    b.Level[0] = 0.0f;
    b.Level[1] = -1.2345f;
    b.Level[2] = -2.0f;
    b.X[1] = 12.34567f;
    // The expected values show no shift here, so what remains is cutting levels and x values to
    // three decimals toward zero: -1.2345 becomes -1.234 and 12.34567 becomes 12.345.
    Module1::NormaliseCurveBufferRounded(b, 0.0f);
    EXPECT_FLOAT_EQ(b.Level[1], -1.234f);
    EXPECT_FLOAT_EQ(b.X[1], 12.345f);
    EXPECT_FLOAT_EQ(b.Level[2], -2.0f);

    std::vector<float> levels = {1.0f, 4.0f, 2.0f, 99.0f};
    // With an empty x array and a count of 3, only the first three levels take part. They drop by
    // 4, so the 4 lands on the target 0, while the fourth level, 99, stays.
    Module1::NormaliseLevels({}, levels, 3, 0.0f);
    EXPECT_EQ(levels, (std::vector<float>{-3.0f, 0.0f, -2.0f, 99.0f}));
}

TEST(BandAverage, OffsetsByNaturalLogAverageOverThePointsInsideTheBand)
{
    // The average is 10 · ln of the mean of e^(level/10) over points strictly between 1000 and
    // 10000 Hz, and the offset is the target minus that average. For levels 0 and 10 it is 10 ·
    // ln((1 + e) / 2) ≈ 6.20115, so target 0 gives -6.20115. Points on the band edges are left
    // out, and with no point inside, nothing moves.
    struct Case {
        const char* name;
        std::vector<float> x;
        std::vector<float> level;
        float target;
        float offset;
    } cases[] = {
        {"flat curve", {500, 2000, 5000, 20000}, {70, 70, 70, 70}, 94.0f, 24.0f},
        {"edges not averaged", {1000, 5000, 10000}, {0, 60, 200}, 60.0f, 0.0f},
        {"no point inside", {1000, 10000, 12000}, {3, 4, 5}, 50.0f, 0.0f},
        {"natural e and ln", {2000, 3000}, {0, 10}, 0.0f, -6.20115f},
    };
    for (const Case& c : cases) {
        CurveBufferRecord b;
        b.PointCount = int(c.x.size());
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            b.X[i] = c.x[i];
            b.Level[i] = c.level[i];
        }
        // The buffer form works on a copy, so b keeps the original levels to measure the shift
        // against.
        CurveBufferRecord shifted = b;
        Module1::OffsetCurveBufferToBandAverage(1000, 10000, shifted, c.target);

        LinearCurveSet set;
        // Two identical curves go into the set, and element 2 checks that the second curve gets
        // the same shift as the buffer.
        Module1::AddCurve(set, b, "1", "w");
        Module1::AddCurve(set, b, "2", "w");
        Module1::OffsetCurveArrayToBandAverage(1000, 10000, set, c.target);
        for (std::size_t i = 0; i < c.x.size(); ++i) {
            EXPECT_NEAR(shifted.Level[i] - b.Level[i], c.offset, 1e-4) << c.name;
            EXPECT_NEAR(set[2].Level[i] - b.Level[i], c.offset, 1e-4) << c.name;
        }
    }
}

TEST(RoundCurves, TruncateTowardZero)
{
    ETCCurveSet set;
    CurveBufferRecord b = makeBuffer(2, 0.0f);
    b.X[0] = 10.9f;
    b.Level[0] = -3.97f;
    b.X[1] = -1.5f;
    b.Level[1] = 2.55f;
    Module1::AddCurve(set, b, "a", "w");
    // The copy is taken before rounding, so the tenths variant starts from the same values.
    ETCCurveSet tenths = set;
    // Whole-number rounding cuts toward zero for both x and level: -3.97 becomes -3 and -1.5
    // becomes -1.
    Module1::RoundCurveArray(set);
    EXPECT_EQ(set[1].X[0], 10.0f);
    EXPECT_EQ(set[1].Level[0], -3.0f);
    EXPECT_EQ(set[1].X[1], -1.0f);
    // The tenths variant cuts levels to one decimal (2.55 becomes 2.5) but x values to whole
    // numbers (10.9 becomes 10).
    Module1::RoundCurveArrayTenths(tenths);
    EXPECT_EQ(tenths[1].X[0], 10.0f);
    EXPECT_FLOAT_EQ(tenths[1].Level[0], -3.9f);
    EXPECT_FLOAT_EQ(tenths[1].Level[1], 2.5f);
}

TEST(SubtractReference, NormalisesReferenceAboveTheGateFrequencyInPlace)
{
    // Gate 10 ms: fMin 100 Hz; the point at 50 Hz is neither a maximum
    // candidate nor subtracted.
    std::vector<float> refX = {50, 200, 400, 800};
    // Only 200, 400 and 800 Hz lie above 100 Hz. Their highest level, 6, is subtracted from them,
    // giving 0, -2 and -4, while the 50 Hz point keeps 30.
    std::vector<float> refLevel = {30, 6, 4, 2};
    CurveBufferRecord b;
    b.PointCount = 4;
    for (int i = 0; i < 4; ++i)
        b.Level[i] = 10.0f;
    // The curve then loses the normalised reference point by point above 100 Hz: 10 - (-2) = 12
    // and 10 - (-4) = 14, while the 50 Hz point stays 10.
    Module1::SubtractReferenceFromCurveBuffer(b, refX, refLevel, 4, 10.0f);
    EXPECT_EQ(refLevel, (std::vector<float>{30, 0, -2, -4}));
    EXPECT_EQ(b.Level[0], 10.0f);
    EXPECT_EQ(b.Level[1], 10.0f);
    EXPECT_EQ(b.Level[2], 12.0f);
    EXPECT_EQ(b.Level[3], 14.0f);

    LinearCurveSet set;
    CurveBufferRecord flat = makeBuffer(4, 1.0f);
    Module1::AddCurve(set, flat, "1", "w");
    Module1::AddCurve(set, flat, "2", "w");
    // A fresh reference is needed, since the call above changed refLevel in place.
    std::vector<float> ref2 = {30, 6, 4, 2};
    Module1::SubtractReferenceFromCurveArray(set, refX, ref2, 4, 10.0f);
    // Each curve gets 1 - (-4) = 5 at 800 Hz.
    for (int c = 1; c <= 2; ++c)
        EXPECT_EQ(set[c].Level[3], 5.0f);

    std::vector<float> level = {5, 5, 5};
    const std::vector<float> ref = {1, 2, 3};
    // With empty x arrays and a count of 2, only the first two levels lose the reference (5 - 1
    // and 5 - 2), and the third stays 5.
    Module1::SubtractArrays({}, level, {}, ref, 2);
    EXPECT_EQ(level, (std::vector<float>{4, 3, 5}));
}

TEST(BlankAboveLimit, LimitFollowsRateAndFactor)
{
    EXPECT_EQ(Module1::BandLimitHz(48000, 64), 150.0);
    EXPECT_EQ(Module1::BandLimitHz(48000, 1), 24000.0);
    // A factor of 0 yields a limit of 0 Hz.
    EXPECT_EQ(Module1::BandLimitHz(44100, 0), 0.0);
}

TEST(BlankAboveLimit, BufferSetsMinusThousandAndCountsToTheLastIndexInBand)
{
    // 48 kHz, factor 64: limit 150 Hz.
    CurveBufferRecord b = makeBuffer(6, 5.0f, 50.0f, 25.0f); // 50 .. 175
    // x runs 50, 75, 100, 125, 150, 175. The point at the limit stays and the one above it gets
    // -1000. PointCount becomes the last kept index, 4, which is one less than the number of kept
    // points.
    Module1::BlankCurveBufferAboveLimit(b, 48000, 64);
    EXPECT_EQ(b.PointCount, 4); // index of the point at 150 Hz
    EXPECT_EQ(b.Level[4], 5.0f);
    EXPECT_EQ(b.Level[5], -1000.0f);

    CurveBufferRecord inBand = makeBuffer(5, 5.0f, 10.0f, 10.0f);
    // Factor 1 gives 24000 Hz, above every point from 10 to 50 Hz, yet PointCount still becomes
    // the last index, 4, not 5.
    Module1::BlankCurveBufferAboveLimit(inBand, 48000, 1);
    EXPECT_EQ(inBand.PointCount, 4);

    CurveBufferRecord factorZero = makeBuffer(3, 5.0f, 0.0f, 10.0f);
    // With a limit of 0 Hz only the point at 0 Hz stays, so PointCount falls to 0 and the later
    // levels become -1000.
    Module1::BlankCurveBufferAboveLimit(factorZero, 48000, 0);
    EXPECT_EQ(factorZero.PointCount, 0);
    EXPECT_EQ(factorZero.Level[0], 5.0f);
    EXPECT_EQ(factorZero.Level[1], -1000.0f);
}

TEST(BlankAboveLimit, ArrayScansEachCurveByItsOwnPointCount)
{
    LFCurveSet set;
    // Curve 1 long (10 points to 275 Hz), curve 2 short (3 points to
    // 100 Hz) and added last, so the header's count is 3.
    Module1::AddCurve(set, makeBuffer(10, 5.0f, 50.0f, 25.0f), "long", "w");
    CurveBufferRecord shortCurve = makeBuffer(3, 5.0f, 50.0f, 25.0f);
    shortCurve.X[3] = 500.0f; // stale point past its count
    shortCurve.Level[3] = 7.0f;
    Module1::AddCurve(set, shortCurve, "short", "w");
    // The stale point is also set in element 2 itself, so the check below does not depend on what
    // AddCurve copies past a buffer's count.
    set[2].X[3] = 500.0f;
    set[2].Level[3] = 7.0f;
    ASSERT_EQ(set[0].PointCount, 3);

    // The limit is 150 Hz. Curve 1 runs from 50 to 275 Hz: its point at 150 Hz is index 4, and
    // indices 5 to 9 are lowered by 1000 from 5, even though the header's PointCount is only 3.
    // Curve 2's last point, 100 Hz, lies inside the limit, so its PointCount becomes its last
    // index, 2.
    Module1::BlankCurveArrayAboveLimit(set, 48000, 64);
    EXPECT_EQ(set[1].PointCount, 4);
    EXPECT_EQ(set[1].Level[4], 5.0f);
    for (int j = 5; j < 10; ++j)
        EXPECT_EQ(set[1].Level[j], -995.0f) << j; // lowered by 1000, past the header's count too
    EXPECT_EQ(set[2].PointCount, 2);
    EXPECT_EQ(set[2].Level[3], 7.0f); // not part of the short curve
}

TEST(ArrayHelpers, ConvertSaturatesAndReportsOutOfRange)
{
    const std::vector<float> a = {2.5f, 3.5f, -2.5f, 40000.0f, -40000.0f, 7.0f};
    std::vector<std::int16_t> b(6, 99);
    // Last index 4 converts entries 0 to 4, rounding half to even (2.5 becomes 2, 3.5 becomes 4,
    // -2.5 becomes -2) and saturating. Any clipped value makes the result false, and entry 5 keeps
    // 99.
    EXPECT_FALSE(Module1::ConvertToIntegerArray(a, b, 4));
    EXPECT_EQ(b, (std::vector<std::int16_t>{2, 4, -2, 32767, -32768, 99}));
    // Entries 0 to 2 need no clipping, so the result is true.
    EXPECT_TRUE(Module1::ConvertToIntegerArray(a, b, 2));
    std::vector<std::int16_t> two(2);
    EXPECT_TRUE(Module1::ConvertToIntegerArray(a, two, 1000)); // last index cut to the arrays
    EXPECT_EQ(two, (std::vector<std::int16_t>{2, 4}));
    // NaN has no int16 value and is reported as out of range.
    EXPECT_FALSE(Module1::ConvertToIntegerArray(std::vector<float>{NAN}, b, 0));

    std::vector<float> f = {1, 2, 3};
    // ScaleArray takes a last index, so only entries 0 and 1 are doubled. ClearSingleArray's index
    // 5 is cut to the array's last entry.
    Module1::ScaleArray(f, 2.0f, 1);
    EXPECT_EQ(f, (std::vector<float>{2, 4, 3}));
    Module1::ClearSingleArray(f, 5);
    EXPECT_EQ(f, (std::vector<float>{0, 0, 0}));
    // Only entries 0 and 1 are zeroed, so entry 2 keeps the -2 from the conversion.
    Module1::ClearIntegerArray(b, 1);
    EXPECT_EQ(b[0], 0);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], -2);
}
