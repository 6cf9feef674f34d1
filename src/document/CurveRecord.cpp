#include "document/CurveRecord.h"

#include "document/BinaryIO.h"

#include <algorithm>

namespace Zyl {

namespace {

// The writer cuts a text at this length so its 16-bit length stays positive.
constexpr std::size_t MaxStoredText = 32767;

std::size_t storedTextSize(const std::string& s)
{
    return 2 + std::min(s.size(), MaxStoredText);
}

void writePoints(BinaryWriter& out, const CurvePoints& p)
{
    for (float v : p)
        out.writeFloat(v);
}

void readPoints(BinaryReader& in, CurvePoints& p)
{
    for (float& v : p)
        v = in.readFloat();
}

bool fail(CurveReadError* why, CurveReadError e)
{
    if (why)
        *why = e;
    return false;
}

// A text whose length runs past the data is refused rather than read short:
// the record behind it would be shifted and everything after it garbage.
bool readText(BinaryReader& in, std::string& s, CurveReadError* why)
{
    if (in.remaining() < 2)
        return fail(why, CurveReadError::Truncated);
    if (!in.fitsString())
        return fail(why, CurveReadError::StringTooLong);
    s = in.readString();
    return true;
}

} // namespace

void CopyCurveRecords(std::span<const CurveRecord> from, std::span<CurveRecord> to)
{
    const std::size_t n = std::min(from.size(), to.size());
    std::copy_n(from.begin(), n, to.begin());
}

std::size_t StoredCurveRecordSize(const CurveRecord& r)
{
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
    writePoints(out, r.Level);
    writePoints(out, r.X);
    out.writeString(r.Title);
}

void WriteCurveSet(BinaryWriter& out, std::span<const CurveRecord> set)
{
    for (const CurveRecord& r : set)
        WriteCurveRecord(out, r);
}

namespace {

// One stored record; with checkPointCount a point count outside 0..1001 is
// refused, without it the count is kept as stored for the caller to judge.
bool readRecord(BinaryReader& in, CurveRecord& r, CurveReadError* why, bool checkPointCount)
{
    if (why)
        *why = CurveReadError::None;
    CurveRecord t;
    if (in.remaining() < 12)
        return fail(why, CurveReadError::Truncated);
    t.CurveCount = in.readInt32();
    t.Slot = in.readInt32();
    t.GateTime = in.readFloat();
    if (!readText(in, t.GateWindow, why))
        return false;
    constexpr std::size_t numbers = 8 + 2 * 4 * CurvePointCapacity;
    if (in.remaining() < numbers)
        return fail(why, CurveReadError::Truncated);
    t.PointCount = in.readInt32();
    t.Reserved = in.readInt32();
    if (checkPointCount && (t.PointCount < 0 || t.PointCount > CurvePointCapacity))
        return fail(why, CurveReadError::BadPointCount);
    readPoints(in, t.Level);
    readPoints(in, t.X);
    if (!readText(in, t.Title, why))
        return false;
    r = std::move(t);
    return true;
}

} // namespace

bool ReadCurveRecord(BinaryReader& in, CurveRecord& r, CurveReadError* why)
{
    return readRecord(in, r, why, true);
}

bool ReadCurveSet(BinaryReader& in, std::span<CurveRecord> set, CurveReadError* why, CurveSetCheck check)
{
    if (why)
        *why = CurveReadError::None;
    const bool every = check == CurveSetCheck::EveryRecord;
    std::vector<CurveRecord> read(set.size());
    for (CurveRecord& r : read)
        if (!readRecord(in, r, why, every))
            return false;
    if (read.empty()) {
        std::move(read.begin(), read.end(), set.begin());
        return true;
    }
    const auto lastIndex = static_cast<std::int32_t>(set.size()) - 1;
    const std::int32_t count = read[0].CurveCount;
    if (count > lastIndex || (every && count < 0))
        return fail(why, CurveReadError::BadCurveCount);
    if (!every)
        for (std::int32_t i = 1; i <= count; ++i)
            if (read[static_cast<std::size_t>(i)].PointCount > CurvePointCapacity)
                return fail(why, CurveReadError::BadPointCount);
    std::move(read.begin(), read.end(), set.begin());
    return true;
}

} // namespace Zyl
