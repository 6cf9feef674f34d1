/*
 * Writes curve records field by field and reads them back in two passes. checkRecord first walks a
 * record or a whole set, refusing a cut record, a text running past the data or a bad count, and
 * only then does readCheckedRecord fill the records, so a refused read changes nothing.
 * WriteCurveRecord, checkRecord and readCheckedRecord share one field layout and must be changed
 * together. A refusal reaches the caller as a CurveReadError through the optional why pointer.
 */
#include "document/CurveRecord.h"

#include "document/BinaryIO.h"

#include <algorithm>
#include <array>

namespace Zyl {

namespace {

std::size_t storedTextSize(const std::string& s)
{
    // A stored text is a 2-byte length followed by its bytes, so "Hamming" takes 9 bytes.
    return 2 + s.size();
}

bool fail(CurveReadError* why, CurveReadError e)
{
    if (why)
        *why = e;
    return false;
}

// A text whose length runs past the data is refused rather than read short:
// the record behind it would be shifted and everything after it garbage.
bool skipText(BinaryReader& in, CurveReadError* why, std::size_t* textBytes)
{
    // The two length bytes must be there before fitsString can judge the announced length.
    if (in.remaining() < 2)
        return fail(why, CurveReadError::Truncated);
    if (!in.fitsString()) {
        // The announced length is passed out so the caller's message can name it.
        if (textBytes)
            *textBytes = in.peekStringLength();
        return fail(why, CurveReadError::StringTooLong);
    }
    in.skip(2 + in.peekStringLength());
    return true;
}

// Bytes of one point array: 4 × 1001 = 4004.
constexpr std::size_t kPointBytes = 4 * CurvePointCapacity;

// Walks one stored record without storing it; its point count goes to
// *pointCount. With checkPointCount a count outside 0..1001 is refused.
bool checkRecord(BinaryReader& in, bool checkPointCount, std::int32_t* pointCount, std::int32_t* curveCount,
                 CurveReadError* why, std::size_t* textBytes)
{
    // The 12 bytes are CurveCount, Slot and GateTime; only the count is kept, the other two are
    // skipped.
    if (in.remaining() < 12)
        return fail(why, CurveReadError::Truncated);
    *curveCount = in.readInt32();
    in.skip(8);
    if (!skipText(in, why, textBytes))
        return false;
    // PointCount and Reserved (8 bytes) plus the Level and X arrays (8008 bytes). A short record
    // is reported as Truncated before its point count is judged.
    if (in.remaining() < 8 + 2 * kPointBytes)
        return fail(why, CurveReadError::Truncated);
    *pointCount = in.readInt32();
    in.skip(4 + 2 * kPointBytes);
    if (checkPointCount && (*pointCount < 0 || *pointCount > CurvePointCapacity))
        return fail(why, CurveReadError::BadPointCount);
    return skipText(in, why, textBytes);
}

// Reads a record checkRecord accepted, in place.
void readCheckedRecord(BinaryReader& in, CurveRecord& r)
{
    // Field order must match WriteCurveRecord and checkRecord exactly, or every later field is
    // misread.
    r.CurveCount = in.readInt32();
    r.Slot = in.readInt32();
    r.GateTime = in.readFloat();
    in.readString(r.GateWindow);
    r.PointCount = in.readInt32();
    r.Reserved = in.readInt32();
    in.readFloats(r.Level.data(), r.Level.size());
    in.readFloats(r.X.data(), r.X.size());
    in.readString(r.Title);
}

} // namespace

void CopyCurveRecords(std::span<const CurveRecord> from, std::span<CurveRecord> to)
{
    const std::size_t n = std::min(from.size(), to.size());
    std::copy_n(from.begin(), n, to.begin());
}

std::size_t StoredCurveRecordSize(const CurveRecord& r)
{
    // The 8032 already counts both 2-byte text lengths, which storedTextSize adds again, hence the
    // 4 taken off. GateWindow "Hamming" and an empty Title give 8032 - 4 + 9 + 2 = 8039 bytes.
    return CurveRecordFixedBytes - 4 + storedTextSize(r.GateWindow) + storedTextSize(r.Title);
}

void WriteCurveRecord(BinaryWriter& out, const CurveRecord& r)
{
    out.writeInt32(r.CurveCount);
    out.writeInt32(r.Slot);
    out.writeFloat(r.GateTime);
    out.writeString(r.GateWindow);
    out.writeInt32(r.PointCount);
    out.writeInt32(r.Reserved);
    out.writeFloats(r.Level.data(), r.Level.size());
    out.writeFloats(r.X.data(), r.X.size());
    out.writeString(r.Title);
}

void WriteCurveSet(BinaryWriter& out, std::span<const CurveRecord> set)
{
    for (const CurveRecord& r : set)
        WriteCurveRecord(out, r);
}

bool ReadCurveRecord(BinaryReader& in, CurveRecord& r, CurveReadError* why, std::size_t* textBytes)
{
    if (why)
        *why = CurveReadError::None;
    // The check walks a copy of the reader; in is read only once the whole record has passed,
    // which is how r stays unchanged on failure.
    BinaryReader probe = in;
    std::int32_t points = 0, count = 0;
    if (!checkRecord(probe, true, &points, &count, why, textBytes))
        return false;
    readCheckedRecord(in, r);
    return true;
}

bool CheckCurveSet(BinaryReader& in, std::size_t elements, CurveSetCheck check, CurveReadError* why,
                   std::size_t* textBytes)
{
    if (why)
        *why = CurveReadError::None;
    const bool every = check == CurveSetCheck::EveryRecord;
    // The largest set has 36 records.
    std::array<std::int32_t, 64> points{};
    // A set larger than the 64-entry scratch array is refused as a curve-count error before
    // anything is read.
    if (elements > points.size())
        return fail(why, CurveReadError::BadCurveCount);
    std::int32_t count = 0;
    for (std::size_t i = 0; i < elements; ++i) {
        std::int32_t curves = 0;
        // In EveryRecord mode checkRecord itself refuses a bad point count; in CountedCurves mode
        // the counts are only collected here.
        if (!checkRecord(in, every, &points[i], &curves, why, textBytes))
            return false;
        // Only element 0's curve count is judged; the other elements' counts are walked over and
        // ignored.
        if (i == 0)
            count = curves;
    }
    // An empty set has no header to judge.
    if (elements == 0)
        return true;
    const auto lastIndex = static_cast<std::int32_t>(elements) - 1;
    // Example: 9 elements give last index 8, so a header count of 9 is refused in both modes. A
    // negative count is refused only by EveryRecord; with CountedCurves the loop below then checks
    // no curve.
    if (count > lastIndex || (every && count < 0))
        return fail(why, CurveReadError::BadCurveCount);
    // Negative point counts pass here: only counts that would run past the 1001-point arrays
    // matter to later loops.
    if (!every)
        for (std::int32_t i = 1; i <= count; ++i)
            if (points[static_cast<std::size_t>(i)] > CurvePointCapacity)
                return fail(why, CurveReadError::BadPointCount);
    return true;
}

void ReadCheckedCurveSet(BinaryReader& in, std::span<CurveRecord> set)
{
    for (CurveRecord& r : set)
        readCheckedRecord(in, r);
}

bool ReadCurveSet(BinaryReader& in, std::span<CurveRecord> set, CurveReadError* why, CurveSetCheck check,
                  std::size_t* textBytes)
{
    // Checked on a copy first, as in ReadCurveRecord, so a refused set leaves both in and set
    // unchanged.
    BinaryReader probe = in;
    if (!CheckCurveSet(probe, set.size(), check, why, textBytes))
        return false;
    ReadCheckedCurveSet(in, set);
    return true;
}

} // namespace Zyl
