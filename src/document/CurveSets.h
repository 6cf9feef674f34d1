#pragma once
// The curve-set operations of Module1: add, delete and clear curves, and
// shift, normalise, round, blank or reference-correct the levels of a set
// or of the staging buffer, plus the small array helpers of the analyses.
//
// A set is passed as std::span<CurveRecord> (every CurveSet converts), so
// one procedure serves sets of every size. The procedures keep no state;
// every count they loop over is first cut to what the arrays hold, so
// counts that the callers should have kept in range never reach outside an
// array. Point counts ("n") bound loops 0..n-1; "last index" arguments are
// inclusive (0..n).

#include "document/CurveRecord.h"

#include <cstdint>
#include <span>
#include <string>

namespace Module1 {

// The program-wide staging curve every recalculation writes and AddCurve
// copies into a set; valid until the next recalculation of any window.
extern CurveBufferRecord CurveBuffer;
// The copy of the shown view's set handed to the curve export.
extern ShownCurveSet ExportCurves;

// Appends `buffer` as curve n = header count + 1: elements 0..n get
// CurveCount n and Slot = their index; element n gets the buffer's points,
// point count, gate time and `title`; the header gets the buffer's gate
// time and point count and `gateWindow` (element n's own GateWindow is not
// written). A full set (count already at its last index) is left unchanged
// and false returned; a buffer point count above 1001 is cut to 1001.
bool AddCurve(std::span<CurveRecord> set, const CurveBufferRecord& buffer, const std::string& title,
              const std::string& gateWindow);
// The same with the program-wide CurveBuffer.
bool AddCurve(std::span<CurveRecord> set, const std::string& title, const std::string& gateWindow);

// Removes curve k (1..count): each later curve moves down one place with
// its levels, x values, point count, gate time, title and gate-window
// name; the freed last place gets zero points, gate time 0, title " " and
// gate-window name "0"; the header count drops by one. Slots stay with
// their places. k above 8 shows "Error 3421" and changes nothing; an empty
// set, or k below 1 or above the count, changes nothing silently (the
// overlay deletes from all its sets, some of them empty). True when a
// curve was removed.
bool DeleteCurve(int k, std::span<CurveRecord> set);

// Elements 0..header count: Slot, PointCount, Reserved 0, points 0, Title
// ""; then CurveCount 0. GateTime and GateWindow keep their values.
void ClearCurveArray(std::span<CurveRecord> set);
// The same for elements 0..lastIndex whatever the count (CurveCount 0 too).
void ClearCurveRecords(std::span<CurveRecord> set, int lastIndex);

// Shifts every curve so the highest level up to the first point at or
// above 20000 Hz (that point included) of any curve equals `target`.
void NormaliseCurveArray(std::span<CurveRecord> set, float target);
// Shifts level[0..n-1] so its maximum equals `target`; x is not read.
void NormaliseLevels(std::span<const float> x, std::span<float> level, int n, float target);
void NormaliseCurveBuffer(CurveBufferRecord& buffer, float target);
// Normalises, then cuts levels and x values toward zero to thousandths.
void NormaliseCurveBufferRounded(CurveBufferRecord& buffer, float target);

// Shifts every curve so that 10 ln(mean e^(L/10)) of curve 1 over the
// points strictly between lowHz and highHz equals `target` (natural
// exponential and logarithm, as the SPL calibration was made with). Curve 1
// is scanned over the header's point count. No point in the band, or a
// shift that is not finite (a target that is not), no shift.
void OffsetCurveArrayToBandAverage(int lowHz, int highHz, std::span<CurveRecord> set, float target);
void OffsetCurveBufferToBandAverage(int lowHz, int highHz, CurveBufferRecord& buffer, float target);

// Cuts x values and levels of every curve toward zero to whole numbers.
void RoundCurveArray(std::span<CurveRecord> set);
// Cuts x values to whole numbers and levels to tenths.
void RoundCurveArrayTenths(std::span<CurveRecord> set);

// fMin = 1000 / gateMs. The reference levels above fMin are normalised in
// place to a 0 dB maximum (the caller's array changes), then subtracted
// from the buffer's levels at the points whose reference x is above fMin.
// The buffer must lie on the reference's points; its x is not consulted.
void SubtractReferenceFromCurveBuffer(CurveBufferRecord& buffer, std::span<const float> refX, std::span<float> refLevel,
                                      int n, float gateMs);
// The same for every curve of the set (points 0..n-1).
void SubtractReferenceFromCurveArray(std::span<CurveRecord> set, std::span<const float> refX, std::span<float> refLevel,
                                     int n, float gateMs);
// level[i] -= refLevel[i] for i in 0..n-1; the x arrays are not read.
void SubtractArrays(std::span<const float> x, std::span<float> level, std::span<const float> refX,
                    std::span<const float> refLevel, int n);

// Band limit of a view: rateHz / 2 at factor 1, rateHz / (5 factor) above
// (150 Hz at 48000 Hz and 64), 0 below 1.
double BandLimitHz(int rateHz, int downSampleFactor);
// Every curve, each over its own point count: points above the limit are
// lowered by 1000 dB; the count becomes the index of the last point at or
// below the limit (that point itself then falls outside the count).
void BlankCurveArrayAboveLimit(std::span<CurveRecord> set, int rateHz, int downSampleFactor);
// The buffer: points above the limit are set to -1000 dB; the count as
// above (unchanged when no point lies at or below the limit).
void BlankCurveBufferAboveLimit(CurveBufferRecord& buffer, int rateHz, int downSampleFactor);

// a[i] *= factor for i in 0..lastIndex.
void ScaleArray(std::span<float> a, float factor, int lastIndex);
// b[i] = a[i] rounded half to even for i in 0..lastIndex. A value outside
// the 16-bit range is stored saturated (never wrapped) and makes the
// result false, so a caller with a failure message can show it.
bool ConvertToIntegerArray(std::span<const float> a, std::span<std::int16_t> b, int lastIndex);
// a[0..lastIndex] = 0.
void ClearIntegerArray(std::span<std::int16_t> a, int lastIndex);
void ClearSingleArray(std::span<float> a, int lastIndex);

} // namespace Module1
