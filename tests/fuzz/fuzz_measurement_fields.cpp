// The measurement file reader, structure-aware. A file is 800 KB of which
// nearly all is samples and curve levels, so random bytes rarely reach the
// counts and texts that steer the reader. Here the input is a list of
// edits to the counts, text lengths and settings of files the program's
// own writer made: set a field, set it to a small number, cut the file
// there, or insert or delete bytes there.
#include "FuzzSupport.h"

#include "document/CurveRecord.h"
#include "document/MeasurementFile.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

struct Field {
    std::size_t at;
    int bytes; // 4: a count or setting, 2: a text length
};

struct Base {
    Zyl::Bytes file;
    std::vector<Field> fields;
};

template <typename Set>
void recordFields(const Set& set, std::size_t& pos, std::vector<Field>& fields)
{
    for (const CurveRecord& r : set.span()) {
        fields.push_back({pos, 4});                    // CurveCount
        fields.push_back({pos + 12, 2});               // GateWindow length
        const std::size_t points = pos + 14 + r.GateWindow.size();
        fields.push_back({points, 4});                 // PointCount
        fields.push_back({points + 8 + 8008, 2});      // Title length
        pos += Zyl::StoredCurveRecordSize(r);
    }
}

Base makeBase(int variant)
{
    auto d = ZylFuzz::SeedDocument(variant);
    Base b;
    b.file = Zyl::EncodeMeasurementFile(*d);
    b.fields.push_back({365086, 4}); // calibration point count
    std::size_t pos = Zyl::MeasurementFixedHeadBytes;
    recordFields(d->ImpulseCurves, pos, b.fields);
    recordFields(d->LinearCurves, pos, b.fields);
    recordFields(d->LogCurves, pos, b.fields);
    recordFields(d->LFCurves, pos, b.fields);
    recordFields(d->RTCurves, pos, b.fields);
    recordFields(d->ETCCurves, pos, b.fields);
    recordFields(d->PhaseCurves, pos, b.fields);
    recordFields(d->CSDCurves, pos, b.fields);
    for (const std::string& line : d->FormInfo) {
        b.fields.push_back({pos, 2});
        pos += 2 + line.size();
    }
    // Rate to the waterfall settings: 4-byte fields up to the date.
    const std::size_t date = b.file.size() - d->CreationDate.size();
    for (; pos + 4 <= date; pos += 4)
        b.fields.push_back({pos, 4});
    b.fields.push_back({date, 4});
    return b;
}

const std::array<Base, ZylFuzz::SeedDocumentCount>& bases()
{
    static const std::array<Base, ZylFuzz::SeedDocumentCount> all = {makeBase(0), makeBase(1), makeBase(2)};
    return all;
}

void put(Zyl::Bytes& file, std::size_t at, int bytes, std::uint32_t v)
{
    for (int i = 0; i < bytes && at + static_cast<std::size_t>(i) < file.size(); ++i)
        file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const Base& base = bases()[data[0] % ZylFuzz::SeedDocumentCount];
    Zyl::Bytes file = base.file;
    // Edits of 7 bytes: operation, field (16 bits), value (32 bits).
    for (std::size_t i = 1; i + 7 <= size; i += 7) {
        const std::uint8_t op = data[i] % 5;
        const Field& f = base.fields[(data[i + 1] | (data[i + 2] << 8)) % base.fields.size()];
        const std::uint32_t v = std::uint32_t(data[i + 3]) | (std::uint32_t(data[i + 4]) << 8)
            | (std::uint32_t(data[i + 5]) << 16) | (std::uint32_t(data[i + 6]) << 24);
        const std::size_t at = std::min(f.at, file.size());
        switch (op) {
        case 0: put(file, at, f.bytes, v); break;
        case 1: put(file, at, f.bytes, (v % 2100) - 16); break; // around the bounds 0..1001, 0..8
        case 2: file.resize(std::min(file.size(), at + v % 64)); break;
        case 3: file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), v % 300, std::uint8_t{'A'}); break;
        case 4: file.erase(file.begin() + static_cast<std::ptrdiff_t>(at),
                           file.begin() + static_cast<std::ptrdiff_t>(std::min(file.size(), at + v % 300)));
                break;
        }
    }
    ZylFuzz::CheckMeasurementFile(file);
    return 0;
}
