/*
 * Turns axis limits into the per-view records a graph window keeps, and turns one record into the
 * numbers its frame is drawn with. Every limit change goes through setAndShow, which writes LogX
 * and the four limits into a record of `views` and copies that record into `shown`, so the last
 * record written is what the window holds. To draw a frame, PrepareFrame runs on one record: y
 * ticks and y mapping first, then the x mapping, whose result decides whether XAxisMarks walks the
 * x axis. MapX, MapY and YPosition read the scale and offset fields those mapping steps stored, so
 * the steps must run first.
 */
#include "document/Axes.h"

#include "document/Numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Zyl {

namespace {

// LogX values; SetXMapping and XAxisMarks treat any other value as an axis with no mapping and no
// marks.
constexpr std::int16_t kLog = -1;
constexpr std::int16_t kLinear = 0;

// No bounds check; ApplyViewLimits tests the index before it gets here, and the other callers pass
// fixed record constants.
ViewRecord& record(ViewRecordArray& views, int index)
{
    return views[static_cast<std::size_t>(index)];
}

// Writes only LogX and the four limits; captions, title, plot rectangle and the lists keep what
// the record had.
void setLimits(ViewRecord& r, std::int16_t logX, std::int32_t lowerX, std::int32_t upperX, std::int32_t lowerY,
               std::int32_t upperY)
{
    r.LogX = logX;
    r.LowerX = lowerX;
    r.UpperX = upperX;
    r.LowerY = lowerY;
    r.UpperY = upperY;
}

// Sets one record and makes it the working copy, as every limit change does.
void setAndShow(ViewRecordArray& views, ViewRecord& shown, int index, std::int16_t logX, std::int32_t lowerX,
                std::int32_t upperX, std::int32_t lowerY, std::int32_t upperY)
{
    ViewRecord& r = record(views, index);
    setLimits(r, logX, lowerX, upperX, lowerY, upperY);
    // Each call overwrites `shown`, so in a run of calls the last record written is the one left
    // in the working copy.
    LoadViewScale(r, shown);
}

// Fixed y range of the reverberation view in the given mode; false for a
// mode that has none (RT60/30/20 in SetAxisLimits take the arguments).
bool reverberationYRange(int mode, std::int32_t& lower, std::int32_t& upper)
{
    switch (mode) {
    case RT60Mode:
        lower = 0;
        upper = 3000;
        return true;
    case RT30Mode:
        lower = 0;
        upper = 1500;
        return true;
    case RT20Mode:
        lower = 0;
        upper = 1000;
        return true;
    case DefinitionMode:
        lower = 0;
        upper = 100;
        return true;
    case ClarityMode:
        lower = -40;
        upper = 40;
        return true;
    // An unknown mode leaves `lower` and `upper` as the caller set them.
    default:
        return false;
    }
}

// ln of a value on a log axis. Values at or below 0 (curve points that
// were never lifted to 1) take the smallest positive double, so they land
// far left of the plot instead of producing NaN.
double logOf(double v)
{
    return std::log(v > 0.0 ? v : std::numeric_limits<double>::denorm_min());
}

} // namespace

void LoadViewScale(const ViewRecord& source, ViewRecord& destination)
{
    // With source and destination the same record there is nothing to copy.
    if (&source == &destination)
        return;
    destination.LogX = source.LogX;
    destination.LowerX = source.LowerX;
    destination.UpperX = source.UpperX;
    destination.LowerY = source.LowerY;
    destination.UpperY = source.UpperY;
    destination.XCaption = source.XCaption;
    destination.YCaption = source.YCaption;
    destination.Title = source.Title;
    destination.PlotLeft = source.PlotLeft;
    destination.PlotRight = source.PlotRight;
    destination.PlotBottom = source.PlotBottom;
    destination.PlotTop = source.PlotTop;
    destination.MetafileDC = source.MetafileDC;
    destination.Metafile = source.Metafile;
    destination.TextColour = source.TextColour;
}

void SetViewRecordDefaults(ViewRecordArray& views, RecordDefaultsOf window)
{
    for (const ViewInfo& view : kMeasurementViews) {
        // Waterfall views get no defaults here, so their records keep whatever they held.
        if (view.waterfall != ViewWaterfall::None)
            continue;
        const RecordDefaults& d = view.defaults;
        // Overlay picks the overlay scale; every other value picks the measurement scale.
        const RecordScale& scale = window == RecordDefaultsOf::Overlay ? d.overlay : d.measurement;
        ViewRecord& r = record(views, view.record);
        setLimits(r, scale.logX, scale.lowerX, scale.upperX, scale.lowerY, scale.upperY);
        r.XCaption = d.xCaption;
        r.YCaption = d.yCaption;
        r.Title = d.title;
        r.PlotLeft = d.plotLeft;
        r.PlotRight = d.plotRight;
        r.PlotBottom = d.plotBottom;
        r.PlotTop = d.plotTop;
    }
}

bool ApplyViewLimits(ViewRecordArray& views, ViewRecord& shown, int record, const ViewLimits& limits, int rtControlMode,
                     std::int32_t lowerX, std::int32_t upperX, std::int32_t lowerY, std::int32_t upperY, bool log)
{
    if (record < 0 || record >= kViewRecordCount)
        return false;
    // A limit rule of Log or Linear forces the axis type, and any other rule lets the caller's
    // `log` decide, e.g. log true with no forced type gives kLog.
    const std::int16_t logX = limits.log == LimitLog::Log      ? kLog
                              : limits.log == LimitLog::Linear ? kLinear
                                                               : (log ? kLog : kLinear);
    // LimitY::Given keeps these caller limits as they are.
    std::int32_t lo = lowerY;
    std::int32_t hi = upperY;
    switch (limits.y) {
    case LimitY::Given:
        break;
    case LimitY::Fixed:
        lo = limits.lowerY;
        hi = limits.upperY;
        break;
    case LimitY::ByRTMode:
        // The decay-time modes take the limits given; clarity and
        // definition keep their own scale.
        if (rtControlMode != RT60Mode && rtControlMode != RT30Mode && rtControlMode != RT20Mode &&
            !reverberationYRange(rtControlMode, lo, hi))
            return false;
        break;
    }
    // Reached only after every check has passed, so a false return has changed neither `views` nor
    // `shown`.
    setAndShow(views, shown, record, logX, lowerX, upperX, lo, hi);
    return true;
}

void SetUpGraphics(ViewRecordArray& views, ViewRecord& shown, int rtControlMode)
{
    // Defaults first: they overwrite the limits as well, and SetAllAxisLimits then replaces the
    // limits of the records it names.
    SetViewRecordDefaults(views, RecordDefaultsOf::Measurement);
    // x 20..20000, y 70..100, log axis for the views that take it.
    SetAllAxisLimits(views, shown, rtControlMode, 20, 20000, 70, 100, true);
}

void SetAllAxisLimits(ViewRecordArray& views, ViewRecord& shown, int rtControlMode, std::int32_t lowerX,
                      std::int32_t upperX, std::int32_t lowerY, std::int32_t upperY, bool log)
{
    // Only the fractional-octave and reverberation records use this; the rest are forced linear.
    const std::int16_t logX = log ? kLog : kLinear;
    setAndShow(views, shown, CumulativeDecayRecord, kLinear, lowerX, upperX, lowerY, upperY);
    setAndShow(views, shown, PhaseRecord, kLinear, lowerX, upperX, -180, 180);
    setAndShow(views, shown, EnergyTimeRecord, kLinear, -50, 50, lowerY, upperY);
    setAndShow(views, shown, LowFrequencyRecord, kLinear, 20, 200, lowerY, upperY);
    setAndShow(views, shown, FractionalOctaveRecord, logX, lowerX, upperX, lowerY, upperY);
    setAndShow(views, shown, LinearRecord, kLinear, lowerX, upperX, lowerY, upperY);
    setAndShow(views, shown, ImpulseRecord, kLinear, -2, 20, -100, 100);
    // reverberationYRange writes these only for a known mode; for an unknown mode the call below
    // is skipped and `shown` keeps the impulse record.
    std::int32_t rtLower = 0;
    std::int32_t rtUpper = 0;
    if (reverberationYRange(rtControlMode, rtLower, rtUpper))
        setAndShow(views, shown, ReverberationRecord, logX, lowerX, upperX, rtLower, rtUpper);
}

void SetAxisLimits(ViewRecordArray& views, ViewRecord& shown, int graphShown, int rtControlMode, std::int32_t lowerX,
                   std::int32_t upperX, std::int32_t lowerY, std::int32_t upperY, bool log)
{
    // FindView gives null for an unknown view code, and then nothing changes; a false return from
    // ApplyViewLimits is dropped.
    if (const ViewInfo* view = FindView(graphShown))
        ApplyViewLimits(views, shown, view->record, view->limits, rtControlMode, lowerX, upperX, lowerY, upperY, log);
}

std::int64_t YTickStep(std::int64_t range)
{
    if (range < 0)
        range = -range;
    if (range <= 10)
        return 1;
    if (range <= 30)
        return 3;
    if (range <= 60)
        return 6;
    if (range <= 120)
        return 10;
    // Range 500: past 240 the step becomes 40, past 480 it becomes 80, and 960 stops the loop, so
    // the step is 80.
    if (range <= 960) {
        std::int64_t step = 20;
        for (std::int64_t top = 240; range > top; top *= 2)
            step *= 2;
        return step;
    }
    // From 2000 on, each doubling of the range doubles the step. Ranges
    // above 32000 (only limits read from a file reach them) continue the
    // pattern, so their lists are as sparse as those of smaller ranges
    // instead of the previous view's lists staying in place.
    std::int64_t step = 200;
    // Range 5000: past 2000 the step is 400, past 4000 it is 800, and 8000 stops the loop, so the
    // step is 800; ranges from 961 to 2000 keep 200.
    for (std::int64_t top = 2000; range > top; top *= 2)
        step *= 2;
    return step;
}

void SetYAxisTicks(ViewRecord& view)
{
    // 64-bit so that limits near the ends of the 32-bit range neither wrap
    // the range nor the walk; every value written lies between the limits.
    const std::int64_t lo = std::min<std::int64_t>(view.LowerY, view.UpperY);
    const std::int64_t hi = std::max<std::int64_t>(view.LowerY, view.UpperY);
    const std::int64_t step = YTickStep(hi - lo);
    // Limits 70..100 give step 3: values 70, 73, ..., 97 at k = 0..9, then at k = 10 the value 100
    // exceeds 97, so UpperY 100 is written and the walk ends.
    int k = 0;
    for (;; ++k) {
        const std::int64_t value = lo + k * step;
        // The step table keeps the list near a dozen entries; the bound
        // only guards the array.
        if (value > hi - step || k == ViewRecord::kListUpper) {
            view.YLabels[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(hi);
            view.YGrid[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(hi);
            break;
        }
        view.YLabels[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(value);
        view.YGrid[static_cast<std::size_t>(k)] = static_cast<std::int32_t>(value);
    }
    // k is the index of the last entry written, not a count: the lists hold entries 0..k.
    view.YLabelLast = k;
    view.YGridLast = k;
}

void SetYMapping(ViewRecord& view)
{
    // Taken in double so the difference of two 32-bit limits cannot overflow.
    double span = static_cast<double>(view.UpperY) - static_cast<double>(view.LowerY);
    if (span == 0.0)
        span = 1.0;
    // The scale is negative because y grows downwards. With PlotBottom 1100, PlotTop 100 and
    // limits 70..100, the scale is -1000/30 = -33.33 and the offset is 1100 + 33.33*70 = 3433.3;
    // 70 then maps to 1100 and 100 to 100.
    view.YScale = static_cast<float>((static_cast<double>(view.PlotTop) - view.PlotBottom) / span);
    view.YOffset = static_cast<float>(view.PlotBottom - static_cast<double>(view.YScale) * view.LowerY);
}

LogXRange EffectiveLogXRange(const ViewRecord& view)
{
    LogXRange r;
    // Room for an upper limit above the lower one.
    r.lower = std::clamp<std::int32_t>(view.LowerX, 1, std::numeric_limits<std::int32_t>::max() - 1);
    // The clamp leaves room for lower + 1, so this cannot overflow. LowerX 0 with UpperX 0 gives
    // 1..2.
    r.upper = view.UpperX > r.lower ? view.UpperX : r.lower + 1;
    return r;
}

bool SetXMapping(ViewRecord& view)
{
    const double width = static_cast<double>(view.PlotRight) - view.PlotLeft;
    if (view.LogX == kLinear) {
        double span = static_cast<double>(view.UpperX) - static_cast<double>(view.LowerX);
        if (span == 0.0)
            span = 1.0;
        view.XScale = static_cast<float>(width / span);
        view.XOffset = static_cast<float>(view.PlotLeft - static_cast<double>(view.XScale) * view.LowerX);
        return true;
    }
    if (view.LogX == kLog) {
        // EffectiveLogXRange keeps upper above lower, so the divisor below is positive. Limits
        // 20..20000 across 100..1050 give scale 950/ln 1000 = 137.5 and offset 100 - 137.5*ln 20 =
        // -312, so 20 maps to 100 and 20000 to 1050.
        const LogXRange r = EffectiveLogXRange(view);
        const double lnLower = std::log(static_cast<double>(r.lower));
        view.XScale = static_cast<float>(width / (std::log(static_cast<double>(r.upper)) - lnLower));
        view.XOffset = static_cast<float>(view.PlotLeft - static_cast<double>(view.XScale) * lnLower);
        return true;
    }
    return false;
}

float MapY(const ViewRecord& view, double v)
{
    // Computed in float, the precision the curves are drawn with.
    return view.YScale * static_cast<float>(v) + view.YOffset;
}

float MapX(const ViewRecord& view, double v)
{
    // On a log axis the result is computed in double and cast once; logOf keeps zero and negative
    // values finite.
    if (view.LogX == kLog)
        return static_cast<float>(static_cast<double>(view.XScale) * logOf(v) + view.XOffset);
    return view.XScale * static_cast<float>(v) + view.XOffset;
}

std::int32_t YPosition(const ViewRecord& view, double v)
{
    return RoundHalfEven(MapY(view, v));
}

std::int64_t LinearXStep(const ViewRecord& view)
{
    const double span = static_cast<double>(view.UpperX) - static_cast<double>(view.LowerX);
    // A span under 3 rounds to a step of 0, which would never leave the walk.
    return std::max<std::int64_t>(static_cast<std::int64_t>(RoundHalfEvenD(span / 5.0)), 1);
}

std::vector<XMark> XAxisMarks(const ViewRecord& view)
{
    std::vector<XMark> marks;
    if (view.LogX == kLinear) {
        const std::int64_t step = LinearXStep(view);
        // v is 64-bit, so v + step cannot wrap even near the 32-bit maximum. With LowerX not below
        // UpperX the loop does not run, and only the End mark is added.
        for (std::int64_t v = view.LowerX; v < view.UpperX; v += step) {
            const std::int32_t x = RoundHalfEven(MapX(view, static_cast<double>(v)));
            // With limits 0..1000 the step is 200, giving marks 0, 200, 400, 600 and 800, each
            // dropped if it rounds onto or past PlotRight; the End mark below is added in any
            // case.
            if (x < view.PlotRight)
                marks.push_back({XMarkKind::Step, v, x});
        }
        marks.push_back({XMarkKind::End, view.UpperX, RoundHalfEven(MapX(view, view.UpperX))});
        return marks;
    }
    if (view.LogX != kLog)
        return marks;

    const LogXRange r = EffectiveLogXRange(view);
    const double scale = view.XScale;
    const double offset = view.XOffset;
    // Uses the stored float scale and offset widened to double; the shift of -1 puts decade and
    // minor lines one unit left of their mapped place.
    auto at = [&](double value, double shift) { return RoundHalfEven(scale * std::log(value) + offset + shift); };
    std::vector<std::int64_t> decades;
    // The effective lower limit is at least 1, so each step multiplies upward and the loop ends.
    // Limits 20..20000 give decades 20, 200 and 2000.
    for (std::int64_t d = r.lower; d < r.upper; d *= 10)
        decades.push_back(d);
    for (std::int64_t d : decades)
        marks.push_back({XMarkKind::Decade, d, at(static_cast<double>(d), -1.0)});
    // Minor values reach 9 times the last decade, e.g. 18000 for decade 2000, and may pass UpperX
    // and PlotRight.
    for (std::int64_t d : decades)
        for (int k = 2; k <= 9; ++k)
            marks.push_back({XMarkKind::Minor, k * d, at(static_cast<double>(k * d), -1.0)});
    // Mapped at the effective upper limit with no shift, and kept only when not right of
    // PlotRight.
    const std::int32_t end = at(r.upper, 0.0);
    if (end <= view.PlotRight)
        marks.push_back({XMarkKind::End, r.upper, end});
    return marks;
}

std::vector<XMark> PrepareFrame(ViewRecord& view)
{
    // The y steps come first and do not depend on x, so they run even when the x mapping then
    // fails.
    SetYAxisTicks(view);
    SetYMapping(view);
    if (!SetXMapping(view))
        return {};
    return XAxisMarks(view);
}

} // namespace Zyl
