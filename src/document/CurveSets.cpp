/*
 * Operates on curve sets and on the staging buffer. It adds and deletes curves, clears sets,
 * shifts levels to a target maximum or band average, truncates values, subtracts a reference curve
 * and blanks points above a sample-rate limit, with small array helpers beside. Element 0 of a set
 * is the header, and its CurveCount bounds every loop over curves 1..count. Counts read from
 * records are clamped to the set's size and to the 1001-point arrays before use. The
 * three-argument AddCurve takes its data from the program-wide CurveBuffer, which must be filled
 * first.
 */
#include "document/CurveSets.h"

#include "document/Messages.h"
#include "document/Numbers.h"

#include <algorithm>
#include <cmath>

namespace Module1 {

CurveBufferRecord CurveBuffer;
ShownCurveSet ExportCurves;

namespace {

// The start value lies below any real level, so the first point compared becomes the maximum.
constexpr float NoMaximum = -1e17f;

// Counts come from records that may have been read from a file; every loop
// is bounded by what the arrays really hold.
int pointsOf(std::int32_t count)
{
    // A count of -5 gives 0 points; 2000 gives 1001.
    return std::clamp<std::int32_t>(count, 0, CurvePointCapacity);
}

// Index of the last curve of a set: the header's count, cut to the set.
int curvesOf(std::span<const CurveRecord> set)
{
    if (set.empty())
        return 0;
    // A 9-element set whose header says 12 gives 8; a negative count gives 0.
    return std::clamp<int>(set[0].CurveCount, 0, static_cast<int>(set.size()) - 1);
}

// Points 0..n-1 that both arrays hold.
int within(int n, std::size_t a, std::size_t b)
{
    return std::clamp<int>(n, 0, static_cast<int>(std::min(a, b)));
}

// Elements 0..lastIndex that the array holds.
int lastWithin(int lastIndex, std::size_t size)
{
    // A lastIndex of -1 or an empty array gives -1, so the callers' loops run zero times.
    return std::min(lastIndex, static_cast<int>(size) - 1);
}

float maximumOf(const float* level, int n)
{
    float max = NoMaximum;
    for (int i = 0; i < n; ++i)
        if (level[i] > max)
            max = level[i];
    return max;
}

void shiftToTarget(float* level, int n, float max, float target)
{
    for (int i = 0; i < n; ++i)
        level[i] = (level[i] - max) + target;
}

// CurveCount, GateTime and GateWindow are left as they were; callers set CurveCount themselves.
void clearRecord(CurveRecord& r)
{
    r.Slot = 0;
    r.PointCount = 0;
    r.Reserved = 0;
    r.Level.fill(0.0f);
    r.X.fill(0.0f);
    r.Title.clear();
}

// Offset that brings 10 ln(mean e^(L/10)) of the points strictly inside the
// band to the target; 0 when no point lies inside. The sum is kept in single
// precision, as the levels of the calibrated files were computed.
float bandOffset(int lowHz, int highHz, const CurvePoints& x, const CurvePoints& level, int n, float target)
{
    // Example: two inside points at 0 and 10 dB give e^0 + e^1 = 3.718, mean 1.859 and 10 ln 1.859
    // = 6.20, so with target 0 the offset is -6.20.
    float sum = 0.0f;
    int count = 0;
    for (int j = 0; j < n; ++j) {
        const double xj = x[j];
        if (xj > lowHz && xj < highHz) {
            sum += static_cast<float>(std::exp(level[j] / 10.0));
            ++count;
        }
    }
    if (count == 0)
        return 0.0f;
    // An SPL level that is no finite number, or a band whose levels under-
    // or overflow the sum, calibrates nothing: a shift that is not finite
    // would turn every level of the set into one.
    const auto offset = static_cast<float>(target - 10.0 * std::log(static_cast<double>(sum) / count));
    return std::isfinite(offset) ? offset : 0.0f;
}

// Normalises the reference above fMin to a 0 dB maximum, in place.
double normaliseReference(std::span<const float> refX, std::span<float> refLevel, int n, float gateMs)
{
    // A 5 ms gate gives fMin 200 Hz. Points at or below fMin are neither searched nor shifted, so
    // when none lies above it, max stays at NoMaximum and no point changes.
    const double fMin = 1000.0 / static_cast<double>(gateMs);
    float max = NoMaximum;
    for (int i = 0; i < n; ++i)
        if (refX[i] > fMin && refLevel[i] > max)
            max = refLevel[i];
    for (int i = 0; i < n; ++i)
        if (refX[i] > fMin)
            refLevel[i] -= max;
    return fMin;
}

// Truncates every point's frequency to whole Hz and its level by `level`.
template <class TruncateLevel>
void truncateCurves(std::span<CurveRecord> set, TruncateLevel level)
{
    const int count = curvesOf(set);
    for (int i = 1; i <= count; ++i) {
        CurveRecord& r = set[i];
        const int n = pointsOf(r.PointCount);
        for (int j = 0; j < n; ++j) {
            r.X[j] = std::trunc(r.X[j]);
            r.Level[j] = level(r.Level[j]);
        }
    }
}

} // namespace

bool AddCurve(std::span<CurveRecord> set, const CurveBufferRecord& buffer, const std::string& title,
              const std::string& gateWindow)
{
    if (set.empty())
        return false;
    // This is the next free element. A 9-element set already holding 8 curves gives n = 9, which
    // the check refuses, leaving a full set unchanged.
    const int n = curvesOf(set) + 1;
    if (n > static_cast<int>(set.size()) - 1)
        return false;
    // Elements 0..n all get the new count and their own index as Slot, so every curve up to the
    // new one stays drawable; elements above n are untouched.
    for (int i = 0; i <= n; ++i) {
        set[i].CurveCount = n;
        set[i].Slot = i;
    }
    // Points of the element beyond the copied count keep whatever they last held.
    const int points = pointsOf(buffer.PointCount);
    CurveRecord& r = set[n];
    r.PointCount = points;
    std::copy_n(buffer.Level.begin(), points, r.Level.begin());
    std::copy_n(buffer.X.begin(), points, r.X.begin());
    r.Title = title;
    r.GateTime = buffer.GateTime;
    // The header describes the curve added last.
    set[0].GateTime = buffer.GateTime;
    set[0].GateWindow = gateWindow;
    set[0].PointCount = points;
    return true;
}

bool AddCurve(std::span<CurveRecord> set, const std::string& title, const std::string& gateWindow)
{
    return AddCurve(set, CurveBuffer, title, gateWindow);
}

bool DeleteCurve(int k, std::span<CurveRecord> set)
{
    // Any k above 8 is refused with the numbered notice, whatever the set's size.
    if (k > 8) {
        Zyl::ShowNotice(QStringLiteral("Error 3421"));
        return false;
    }
    const int count = curvesOf(set);
    // An empty set, or a k outside 1..count, leaves the set as it is and shows no notice.
    if (count == 0 || k < 1 || k > count)
        return false;
    // The whole curve moves, its point count with it: a curve of another
    // length (a 44.1 kHz file beside a 48 kHz one, a low-frequency curve)
    // must not be cut or padded by the count its new place had before.
    for (int i = k; i < count; ++i) {
        CurveRecord& to = set[i];
        const CurveRecord& from = set[i + 1];
        to.Level = from.Level;
        to.X = from.X;
        to.PointCount = from.PointCount;
        to.Reserved = from.Reserved;
        to.GateTime = from.GateTime;
        to.Title = from.Title;
        to.GateWindow = from.GateWindow;
    }
    // Example: count 4 and k 2 move curves 3 and 4 to 2 and 3, empty element 4 here and set the
    // header count to 3. Slot is never copied, so each element keeps Slot equal to its own index.
    CurveRecord& freed = set[count];
    freed.Level.fill(0.0f);
    freed.X.fill(0.0f);
    freed.PointCount = 0;
    freed.GateTime = 0.0f;
    freed.Title = " ";
    freed.GateWindow = "0";
    set[0].CurveCount = count - 1;
    return true;
}

void ClearCurveArray(std::span<CurveRecord> set)
{
    if (set.empty())
        return;
    // The header count decides how many elements are cleared; records above it keep their
    // contents.
    const int last = lastWithin(set[0].CurveCount, set.size());
    for (int i = 0; i <= last; ++i)
        clearRecord(set[i]);
    for (int i = 0; i <= last; ++i)
        set[i].CurveCount = 0;
}

void ClearCurveRecords(std::span<CurveRecord> set, int lastIndex)
{
    // Unlike ClearCurveArray, the range comes from the caller, not from the header, and may run
    // beyond the count.
    const int last = lastWithin(lastIndex, set.size());
    for (int i = 0; i <= last; ++i) {
        clearRecord(set[i]);
        set[i].CurveCount = 0;
    }
}

void NormaliseCurveArray(std::span<CurveRecord> set, float target)
{
    const int count = curvesOf(set);
    float max = NoMaximum;
    for (int i = 1; i <= count; ++i) {
        const CurveRecord& r = set[i];
        const int n = pointsOf(r.PointCount);
        for (int j = 0; j < n; ++j) {
            if (r.Level[j] > max)
                max = r.Level[j];
            // A curve's scan stops after its first point at or above 20 kHz, that point included.
            // The maximum is taken only up to there, yet every point of every curve is shifted by
            // it.
            if (r.X[j] >= 20000.0f)
                break;
        }
    }
    // Example: with a largest level of 95 dB and target 0, every level of curves 1..count drops by
    // 95. One maximum for the whole set keeps the curves' levels relative to each other.
    for (int i = 1; i <= count; ++i)
        shiftToTarget(set[i].Level.data(), pointsOf(set[i].PointCount), max, target);
}

void NormaliseLevels(std::span<const float>, std::span<float> level, int n, float target)
{
    // Both limits are the level array's size, so n is only cut to it; the first span is not read.
    n = within(n, level.size(), level.size());
    shiftToTarget(level.data(), n, maximumOf(level.data(), n), target);
}

void NormaliseCurveBuffer(CurveBufferRecord& buffer, float target)
{
    const int n = pointsOf(buffer.PointCount);
    shiftToTarget(buffer.Level.data(), n, maximumOf(buffer.Level.data(), n), target);
}

void NormaliseCurveBufferRounded(CurveBufferRecord& buffer, float target)
{
    const int n = pointsOf(buffer.PointCount);
    const float max = maximumOf(buffer.Level.data(), n);
    for (int i = 0; i < n; ++i) {
        const float shifted = (buffer.Level[i] - max) + target;
        // Both values are truncated toward zero in double: a shifted level of -3.14159 becomes
        // -3.141, and an x of 1234.5678 becomes 1234.567.
        buffer.Level[i] = static_cast<float>(std::trunc(shifted * 1000.0) * 0.001);
        buffer.X[i] = static_cast<float>(std::trunc(buffer.X[i] * 1000.0) * 0.001);
    }
}

void OffsetCurveArrayToBandAverage(int lowHz, int highHz, std::span<CurveRecord> set, float target)
{
    if (set.size() < 2)
        return;
    // The offset is taken from curve 1 over the header's point count, which is that of the curve
    // added last, and added to every curve so their relative levels stay as they were.
    const float offset = bandOffset(lowHz, highHz, set[1].X, set[1].Level, pointsOf(set[0].PointCount), target);
    const int count = curvesOf(set);
    for (int i = 1; i <= count; ++i) {
        const int n = pointsOf(set[i].PointCount);
        for (int j = 0; j < n; ++j)
            set[i].Level[j] += offset;
    }
}

void OffsetCurveBufferToBandAverage(int lowHz, int highHz, CurveBufferRecord& buffer, float target)
{
    const int n = pointsOf(buffer.PointCount);
    const float offset = bandOffset(lowHz, highHz, buffer.X, buffer.Level, n, target);
    for (int j = 0; j < n; ++j)
        buffer.Level[j] += offset;
}

void RoundCurveArray(std::span<CurveRecord> set)
{
    // Levels are cut to whole units toward zero, so -3.7 dB becomes -3; frequencies are cut to
    // whole Hz.
    truncateCurves(set, [](float level) { return std::trunc(level); });
}

void RoundCurveArrayTenths(std::span<CurveRecord> set)
{
    // Levels are cut to tenths toward zero: 12.38 becomes 12.3 and -12.38 becomes -12.3.
    truncateCurves(set, [](float level) { return static_cast<float>(std::trunc(level * 10.0) / 10.0); });
}

void SubtractReferenceFromCurveBuffer(CurveBufferRecord& buffer, std::span<const float> refX, std::span<float> refLevel,
                                      int n, float gateMs)
{
    n = within(n, refX.size(), refLevel.size());
    // refLevel is changed in place: the caller's reference ends up normalised to a 0 dB maximum
    // above fMin.
    const double fMin = normaliseReference(refX, refLevel, n, gateMs);
    // The count is also cut to the reference arrays, because the buffer is indexed by the same i.
    const int points = within(pointsOf(buffer.PointCount), refX.size(), refLevel.size());
    for (int i = 0; i < points; ++i)
        if (refX[i] > fMin)
            buffer.Level[i] -= refLevel[i];
}

void SubtractReferenceFromCurveArray(std::span<CurveRecord> set, std::span<const float> refX, std::span<float> refLevel,
                                     int n, float gateMs)
{
    n = within(n, refX.size(), refLevel.size());
    const double fMin = normaliseReference(refX, refLevel, n, gateMs);
    // Every curve uses the reference's point range, bounded by the 1001-point arrays, not its own
    // PointCount.
    const int points = std::min(n, CurvePointCapacity);
    const int count = curvesOf(set);
    for (int c = 1; c <= count; ++c)
        for (int i = 0; i < points; ++i)
            if (refX[i] > fMin)
                set[c].Level[i] -= refLevel[i];
}

void SubtractArrays(std::span<const float>, std::span<float> level, std::span<const float>,
                    std::span<const float> refLevel, int n)
{
    // Only the two level arrays are read, and n is cut to the shorter of them.
    n = within(n, level.size(), refLevel.size());
    for (int i = 0; i < n; ++i)
        level[i] -= refLevel[i];
}

double BandLimitHz(int rateHz, int downSampleFactor)
{
    // 48000 Hz with factor 1 gives 24000 Hz; with factor 4 it gives 48000 / 20 = 2400 Hz; a factor
    // of zero or below gives 0.
    if (downSampleFactor == 1)
        return rateHz / 2.0;
    if (downSampleFactor > 1)
        return rateHz / (5.0 * downSampleFactor);
    return 0.0;
}

void BlankCurveArrayAboveLimit(std::span<CurveRecord> set, int rateHz, int downSampleFactor)
{
    const double limit = BandLimitHz(rateHz, downSampleFactor);
    const int count = curvesOf(set);
    // Each curve by its own length: the header's count is that of the curve
    // added last, which cut longer curves and stretched shorter ones into
    // stale points.
    for (int i = 1; i <= count; ++i) {
        CurveRecord& r = set[i];
        const int n = pointsOf(r.PointCount);
        for (int j = 0; j < n; ++j) {
            // Points above the limit are lowered by 1000 dB. Each point at or below the limit sets
            // PointCount to its own index, so PointCount ends as the index of the last such point,
            // or unchanged when there is none.
            if (r.X[j] > limit)
                r.Level[j] -= 1000.0f;
            else
                r.PointCount = j;
        }
    }
}

void BlankCurveBufferAboveLimit(CurveBufferRecord& buffer, int rateHz, int downSampleFactor)
{
    const double limit = BandLimitHz(rateHz, downSampleFactor);
    const int n = pointsOf(buffer.PointCount);
    for (int i = 0; i < n; ++i) {
        // Unlike the set version, a point above the limit is set to -1000 rather than lowered by
        // 1000.
        if (buffer.X[i] > limit)
            buffer.Level[i] = -1000.0f;
        else
            buffer.PointCount = i;
    }
}

void ScaleArray(std::span<float> a, float factor, int lastIndex)
{
    const int last = lastWithin(lastIndex, a.size());
    for (int i = 0; i <= last; ++i)
        a[i] = factor * a[i];
}

bool ConvertToIntegerArray(std::span<const float> a, std::span<std::int16_t> b, int lastIndex)
{
    // The range is bounded by the shorter of the two arrays as well as by lastIndex.
    const int last = lastWithin(lastIndex, std::min(a.size(), b.size()));
    bool inRange = true;
    for (int i = 0; i <= last; ++i) {
        bool clipped = false;
        b[i] = Zyl::SaturateToInt16(a[i], &clipped);
        // Every element is still converted; the result is false as soon as any value was saturated
        // or is NaN.
        if (clipped || std::isnan(a[i]))
            inRange = false;
    }
    return inRange;
}

void ClearIntegerArray(std::span<std::int16_t> a, int lastIndex)
{
    const int last = lastWithin(lastIndex, a.size());
    for (int i = 0; i <= last; ++i)
        a[i] = 0;
}

void ClearSingleArray(std::span<float> a, int lastIndex)
{
    const int last = lastWithin(lastIndex, a.size());
    for (int i = 0; i <= last; ++i)
        a[i] = 0.0f;
}

} // namespace Module1
