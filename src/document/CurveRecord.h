#pragma once
// The one shape every curve has (CurveRecord), the staging record an
// analysis computes into (CurveBufferRecord, the program-wide
// Module1::CurveBuffer), the fixed-size curve sets of the views, and the
// stored form of a record in measurement and overlay files.
//
// A curve set is an array with fixed bounds 0..N: element 0 is the header
// (its CurveCount is the number of curves, its GateTime, GateWindow and
// PointCount describe the curve added last) and curves occupy elements
// 1..CurveCount. Elements above the count keep whatever they last held and
// are stored too.
//
// Texts are std::string holding Latin-1 bytes, exactly as they are stored.
//
// Not owned here: which set belongs to which view or window, drawing, and
// the files the records are stored in (those writers call the record
// writer and reader below).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace Zyl {
class BinaryReader;
class BinaryWriter;
} // namespace Zyl

// Points 0..1000 of a curve; a curve holds at most this many.
inline constexpr int CurvePointCapacity = 1001;

using CurvePoints = std::array<float, CurvePointCapacity>;

struct CurveRecord {
    // Number of curves in the set; readers take it from element 0.
    std::int32_t CurveCount = 0;
    // The element's own index; the renderer draws curve i only while
    // Slot == i and colours it with colour-table entry Slot + 2.
    std::int32_t Slot = 0;
    // Gate time in ms (element 0: that of the curve added last).
    float GateTime = 0.0f;
    // Gate window name ("Hamming" ... "Rectangular", "N/A" without gate);
    // only element 0 receives it when a curve is added.
    std::string GateWindow;
    // Valid points 0..PointCount-1, 0..1001.
    std::int32_t PointCount = 0;
    // Stored and copied, never given a value of its own.
    std::int32_t Reserved = 0;
    // y values: dB, amplitude, seconds or degrees, by view.
    CurvePoints Level{};
    // x values: ms or Hz, by view.
    CurvePoints X{};
    // Legend text.
    std::string Title;
};

// One freshly computed curve, copied into a set by Module1::AddCurve.
struct CurveBufferRecord {
    std::int32_t PointCount = 0;
    std::int32_t Reserved = 0;
    CurvePoints Level{};
    CurvePoints X{};
    // ms; 1.0 for energy-time and reverberation curves.
    float GateTime = 0.0f;
};

// A curve set with elements 0..Elements-1 (so at most Elements-1 curves).
// The records live on the heap: a waterfall set is some 290 kB. The
// operations of Module1 take std::span<CurveRecord>, to which a set
// converts, so they serve every size.
template <std::size_t Elements>
class CurveSet {
public:
    static_assert(Elements >= 1, "a curve set has at least its header");
    static constexpr std::size_t ElementCount = Elements;
    // The set's last index (its bound N): the most curves it holds.
    static constexpr int LastIndex = static_cast<int>(Elements) - 1;

    CurveSet() : m_records(Elements) {}

    CurveRecord& operator[](std::size_t i) { return m_records[i]; }
    const CurveRecord& operator[](std::size_t i) const { return m_records[i]; }
    static constexpr std::size_t size() { return Elements; }

    auto begin() { return m_records.begin(); }
    auto end() { return m_records.end(); }
    auto begin() const { return m_records.begin(); }
    auto end() const { return m_records.end(); }

    std::span<CurveRecord> span() { return m_records; }
    std::span<const CurveRecord> span() const { return m_records; }
    operator std::span<CurveRecord>() { return m_records; }
    operator std::span<const CurveRecord>() const { return m_records; }

private:
    std::vector<CurveRecord> m_records;
};

// The sets of the views, by element count (bound + 1).
using ImpulseCurveSet = CurveSet<5>;    // ImpulseCurves 0..4
using LinearCurveSet = CurveSet<7>;     // LinearCurves 0..6
using LogCurveSet = CurveSet<9>;        // LogCurves (fractional octave) 0..8
using LFCurveSet = CurveSet<9>;         // LFCurves (low frequency) 0..8
using RTCurveSet = CurveSet<3>;         // RTCurves 0..2
using ETCCurveSet = CurveSet<9>;        // ETCCurves 0..8
using PhaseCurveSet = CurveSet<4>;      // PhaseCurves 0..3
using CSDCurveSet = CurveSet<9>;        // CSDCurves 0..8
using WaterfallCurveSet = CurveSet<36>; // LFTDCurves, CSDTDCurves 0..35
using ShownCurveSet = CurveSet<11>;     // ShownCurves, ExportCurves 0..10
using OverlayCurveSet = CurveSet<9>;    // one per overlay view, 0..8

namespace Zyl {

// Copies elements 0..min(sizes)-1 of one set into another (the working
// copies of the shown view take sets of any size); elements of `to` beyond
// the copied range are left as they are.
void CopyCurveRecords(std::span<const CurveRecord> from, std::span<CurveRecord> to);

// Stored form of a record, field by field, little-endian, no padding:
// CurveCount, Slot, GateTime, GateWindow (16-bit length + Latin-1 bytes),
// PointCount, Reserved, Level[1001], X[1001], Title (16-bit length +
// bytes): 8032 + GateWindow length + Title length bytes.
inline constexpr std::size_t CurveRecordFixedBytes = 8032;
std::size_t StoredCurveRecordSize(const CurveRecord& r);

void WriteCurveRecord(BinaryWriter& out, const CurveRecord& r);
// Every element 0..size-1, header first, elements above the count included.
void WriteCurveSet(BinaryWriter& out, std::span<const CurveRecord> set);

// Why a stored record or set was refused.
enum class CurveReadError {
    None,
    StringTooLong, // a text length announces more bytes than are left
    BadPointCount, // a point count outside 0..1001
    BadCurveCount, // the header's curve count outside 0..the set's bound
    Truncated,     // the data ends inside the record
};

// Reads one record. On failure `r` is left unchanged and false returned;
// the file readers turn that into their numbered message ("Error 2951").
// For StringTooLong, *textBytes (when given) is the length the text
// announced.
bool ReadCurveRecord(BinaryReader& in, CurveRecord& r, CurveReadError* why = nullptr, std::size_t* textBytes = nullptr);
// What a set reader refuses besides a cut record or a text running past
// the end. EveryRecord: a point count outside 0..1001 in any element, or a
// header count outside 0..the set's bound. CountedCurves (the measurement
// file): only what would take a later loop outside the arrays, a header
// count above the bound or a point count above 1001 in curves 1..count;
// every other element is kept exactly as stored, so it is written back
// unchanged.
enum class CurveSetCheck { EveryRecord, CountedCurves };

// Reads a whole set (every element). On failure the set is left unchanged.
bool ReadCurveSet(BinaryReader& in, std::span<CurveRecord> set, CurveReadError* why = nullptr,
                  CurveSetCheck check = CurveSetCheck::EveryRecord, std::size_t* textBytes = nullptr);

// The two halves of ReadCurveSet, for readers that judge a whole file
// before they change anything: CheckCurveSet walks a stored set of
// `elements` records, storing nothing, and on success leaves `in` behind
// it; ReadCheckedCurveSet then reads a set CheckCurveSet accepted (at the
// same position, with the same check) into `set` in place, reusing its
// texts' storage, and cannot fail.
bool CheckCurveSet(BinaryReader& in, std::size_t elements, CurveSetCheck check, CurveReadError* why = nullptr,
                   std::size_t* textBytes = nullptr);
void ReadCheckedCurveSet(BinaryReader& in, std::span<CurveRecord> set);

} // namespace Zyl
