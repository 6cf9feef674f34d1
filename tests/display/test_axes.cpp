/*
 * Tests of the view records and axis code: mapping view codes to records and curve sets, storing
 * axis groups, default and changed limits, y tick lists, x mappings and marks, and copying curve
 * sets into the shown view. Each test builds records through SetUpGraphics or through plotRecord,
 * runs one operation, and compares fields or mark lists with values worked out by hand. Most cases
 * share one plot rectangle (left 100, right 1050, top 100, bottom 1100), so the expected pixels
 * follow from those edges. GraphViews pairs the per-view records with the working copy that the
 * limit and load operations update together.
 */
#include "document/Axes.h"
#include "display/ShownView.h"
#include "document/BinaryIO.h"
#include "document/Numbers.h"
#include "support/ViewCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace Zyl;

// A window's records as the operations see them.
struct GraphViews {
    // One record per view, indexed as ViewRecordIndex gives, next to the working copy that the
    // operations load from them.
    ViewRecordArray ViewRecords{};
    ViewRecord ShownViewRecord{};
};

// YLabelLast is the index of the last used entry, so the list has YLabelLast + 1 values: a
// YLabelLast of 10 gives 11 labels.
std::vector<std::int32_t> yLabels(const ViewRecord& r)
{
    return {r.YLabels.begin(), r.YLabels.begin() + r.YLabelLast + 1};
}

// Uses the same last-index rule as yLabels, applied to the grid list.
std::vector<std::int32_t> yGrid(const ViewRecord& r)
{
    return {r.YGrid.begin(), r.YGrid.begin() + r.YGridLast + 1};
}

// Includes `to` only when a step lands on it: range(0, 400, 2400) gives 0, 400, …, 2400 (seven
// values), and range(0, 400, 2500) stops at 2400 too.
std::vector<std::int32_t> range(std::int32_t from, std::int32_t step, std::int32_t to)
{
    std::vector<std::int32_t> v;
    for (std::int32_t x = from; x <= to; x += step)
        v.push_back(x);
    return v;
}

// Both vectors arrive as copies, so the caller's vectors are left unchanged.
std::vector<std::int32_t> concat(std::vector<std::int32_t> a, std::vector<std::int32_t> b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The plot is 950 px wide and 1000 px tall. A y of 85 on the default 70..100 axis therefore lands
// at 1100 − 500 = 600, and the expected pixels in the mapping tests follow from these edges.
ViewRecord plotRecord(std::int16_t logX, std::int32_t lx, std::int32_t ux, std::int32_t ly = 70, std::int32_t uy = 100)
{
    ViewRecord r;
    r.LogX = logX;
    r.LowerX = lx;
    r.UpperX = ux;
    r.LowerY = ly;
    r.UpperY = uy;
    r.PlotLeft = 100;
    r.PlotRight = 1050;
    r.PlotTop = 100;
    r.PlotBottom = 1100;
    return r;
}

// Keeps the order in which PrepareFrame produced the marks, so comparing with a list also checks
// their left-to-right sequence.
std::vector<std::int64_t> values(const std::vector<XMark>& marks, XMarkKind kind)
{
    std::vector<std::int64_t> v;
    for (const XMark& m : marks)
        if (m.kind == kind)
            v.push_back(m.value);
    return v;
}

// --- view records -------------------------------------------------------

TEST(ViewRecordTest, ViewCodesMapToRecordsAndCurveSets)
{
    MeasurementDocument d;
    // Waterfall views reuse the record index of a flat view (7 for the high-frequency one, 3 for
    // the low-frequency one) but have curve sets of their own and are not flat.
    struct Case {
        int code;
        int index;
        std::span<CurveRecord> set; // empty: no view
        bool flat;
    };
    const Case cases[] = {
        {ImpulseView, 0, d.ImpulseCurves, true},
        {LinearView, 1, d.LinearCurves, true},
        {FractionalOctaveView, 2, d.LogCurves, true},
        {LowFrequencyView, 3, d.LFCurves, true},
        {ReverberationView, 4, d.RTCurves, true},
        {EnergyTimeView, 5, d.ETCCurves, true},
        {PhaseView, 6, d.PhaseCurves, true},
        {CumulativeDecayView, 7, d.CSDCurves, true},
        {HighFrequencyWaterfallView, 7, d.CSDTDCurves, false},
        {LowFrequencyWaterfallView, 3, d.LFTDCurves, false},
    };
    // Every code in ViewCodes needs a row in cases. A view code added without a row fails here
    // rather than going untested.
    for (const int code : ZylTest::ViewCodes())
        EXPECT_TRUE(std::any_of(std::begin(cases), std::end(cases), [code](const Case& c) { return c.code == code; }))
            << "view " << code << " has no case";
    for (const int code : ZylTest::NoViewCodes()) {
        EXPECT_EQ(ViewRecordIndex(code), -1) << "view " << code;
        EXPECT_TRUE(CurveSetOfView(d, code).empty()) << "view " << code;
        EXPECT_FALSE(IsFlatView(code)) << "view " << code;
    }
    for (const Case& c : cases) {
        EXPECT_EQ(ViewRecordIndex(c.code), c.index) << "view " << c.code;
        // The data pointer is compared as well as the size, so CurveSetOfView has to return a view
        // into d's own storage.
        EXPECT_EQ(CurveSetOfView(d, c.code).data(), c.set.data()) << "view " << c.code;
        EXPECT_EQ(CurveSetOfView(d, c.code).size(), c.set.size()) << "view " << c.code;
        EXPECT_EQ(IsFlatView(c.code), c.flat) << "view " << c.code;
    }
}

TEST(ViewRecordTest, AxisGroupsAreStoredLittleEndianInFileOrder)
{
    ViewRecordArray views{};
    for (int i = 0; i < kViewRecordCount; ++i) {
        views[i].LogX = static_cast<std::int16_t>(i == 2 ? -1 : 0);
        views[i].LowerX = 100 + i;
        views[i].UpperX = 200 + i;
        views[i].LowerY = -300 - i;
        views[i].UpperY = 400 + i;
        // The title is set only to show that the axis groups leave it out: eight groups of
        // kAxisGroupBytes hold just LogX and the four limits.
        views[i].Title = "not stored";
    }
    BinaryWriter out;
    WriteAxisGroups(out, views);
    // There is one fixed-size group per record, eight in all. A change to the group layout or
    // count shows up here first.
    ASSERT_EQ(out.size(), static_cast<std::size_t>(8 * kAxisGroupBytes));

    // First group is the cumulative-decay record (7).
    const Bytes& b = out.bytes();
    const Bytes first = {0x00, 0x00, 107, 0, 0, 0, 207, 0, 0, 0, 0xcd, 0xfe, 0xff, 0xff, 0x97, 0x01, 0, 0};
    EXPECT_EQ(Bytes(b.begin(), b.begin() + kAxisGroupBytes), first);
    // The fractional-octave record (2) is the seventh group; -1 is ff ff.
    EXPECT_EQ(b[6 * kAxisGroupBytes], 0xff);
    EXPECT_EQ(b[6 * kAxisGroupBytes + 1], 0xff);
    EXPECT_EQ(b[6 * kAxisGroupBytes + 2], 102);

    ViewRecordArray back{};
    // The reader must fill the axis fields only. The titles set here have to survive the read.
    for (ViewRecord& r : back)
        r.Title = "kept";
    BinaryReader in(b);
    ReadAxisGroups(in, back);
    // The read must consume exactly the bytes written, no fewer and no more.
    EXPECT_FALSE(in.readPastEnd());
    EXPECT_TRUE(in.atEnd());
    for (int i = 0; i < kViewRecordCount; ++i) {
        EXPECT_EQ(back[i].LogX, views[i].LogX);
        EXPECT_EQ(back[i].LowerX, views[i].LowerX);
        EXPECT_EQ(back[i].UpperX, views[i].UpperX);
        EXPECT_EQ(back[i].LowerY, views[i].LowerY);
        EXPECT_EQ(back[i].UpperY, views[i].UpperY);
        EXPECT_EQ(back[i].Title, "kept");
    }
}

TEST(ViewRecordTest, ShortAxisGroupReadsZerosAndFlagsIt)
{
    // These bytes end partway through a group.
    const Bytes data = {0xff, 0xff, 20, 0, 0, 0, 0x20};
    BinaryReader in(data);
    ViewRecord r = plotRecord(0, 5, 6, 7, 8);
    // The read does not fail on short data. The fields the data covers are set, later fields read
    // as 0, readPastEnd is raised, and PlotRight keeps its 1050 because it is not part of a group.
    ReadAxisGroup(in, r);
    EXPECT_TRUE(in.readPastEnd());
    EXPECT_EQ(r.LogX, -1);
    EXPECT_EQ(r.LowerX, 20);
    EXPECT_EQ(r.UpperX, 0);
    EXPECT_EQ(r.LowerY, 0);
    EXPECT_EQ(r.UpperY, 0);
    EXPECT_EQ(r.PlotRight, 1050);
}

// --- defaults and limit changes ------------------------------------------

struct Expected {
    // One expected default record. plotLeft differs only for the reverberation view, whose y
    // labels need 150 px.
    int index;
    std::int16_t logX;
    std::int32_t lx, ux, ly, uy;
    const char* xCaption;
    const char* yCaption;
    const char* title;
    std::int32_t plotLeft;
};

// Checks the limits, captions and title, and also that the other three plot edges stay at the
// shared constants.
void expectRecord(const ViewRecord& r, const Expected& e)
{
    SCOPED_TRACE(e.title);
    EXPECT_EQ(r.LogX, e.logX);
    EXPECT_EQ(r.LowerX, e.lx);
    EXPECT_EQ(r.UpperX, e.ux);
    EXPECT_EQ(r.LowerY, e.ly);
    EXPECT_EQ(r.UpperY, e.uy);
    EXPECT_EQ(r.XCaption, e.xCaption);
    EXPECT_EQ(r.YCaption, e.yCaption);
    EXPECT_EQ(r.Title, e.title);
    EXPECT_EQ(r.PlotLeft, e.plotLeft);
    EXPECT_EQ(r.PlotRight, 1050);
    EXPECT_EQ(r.PlotBottom, 1100);
    EXPECT_EQ(r.PlotTop, 100);
}

TEST(SetUpGraphicsTest, EveryViewGetsItsDefaults)
{
    GraphViews views;
    SetUpGraphics(views.ViewRecords, views.ShownViewRecord, RT60Mode);
    // Rows follow record order 0..7, and only record 2 and record 4 start logarithmic (LogX −1).
    const Expected expected[] = {
        {0, 0, -2, 20, -100, 100, "Time (ms)", "Level (%)", "Impulse Response", 100},
        {1, 0, 20, 20000, 70, 100, "Frequency (Hz)", "Level (dB)", "Linear Frequency Response", 100},
        {2, -1, 20, 20000, 70, 100, "Frequency (Hz)", "Level (dB)", "Fractional Oct Response", 100},
        {3, 0, 20, 200, 70, 100, "Frequency (Hz)", "Level (dB)", "Low Frequency Response", 100},
        {4, -1, 20, 20000, 0, 3000, "Frequency (Hz)", "Time (ms)", "Reverberation Time", 150},
        {5, 0, -50, 50, 70, 100, "Time (ms)", "Energy (dB)", "Energy Time Curves", 100},
        {6, 0, 20, 20000, -180, 180, "Frequency (Hz)", "Phase (degrees)", "Loudspeaker Phase", 100},
        {7, 0, 20, 20000, 70, 100, "Frequency (Hz)", "Energy (dB)", "Cumulative Decay", 100},
    };
    for (const Expected& e : expected)
        expectRecord(views.ViewRecords[e.index], e);
    // The reverberation record is the last one set, so it is the working
    // copy until the window loads the impulse view.
    expectRecord(views.ShownViewRecord, expected[4]);
}

TEST(SetUpGraphicsTest, UnknownReverberationModeKeepsTheStartingRecord)
{
    GraphViews views;
    // Mode 0 matches no reverberation mode. The reverberation record still gets its defaults, but
    // it is not copied into the working record.
    SetUpGraphics(views.ViewRecords, views.ShownViewRecord, 0);
    expectRecord(views.ViewRecords[ReverberationRecord],
                 {4, -1, 20, 20000, 0, 3000, "Frequency (Hz)", "Time (ms)", "Reverberation Time", 150});
    // Nothing copied in the last step: the impulse record is the working copy.
    EXPECT_EQ(views.ShownViewRecord.Title, "Impulse Response");
    EXPECT_EQ(views.ShownViewRecord.LowerX, -2);
}

TEST(SetAllAxisLimitsTest, ReverberationYRangeFollowsTheMode)
{
    struct Case {
        int mode;
        std::int32_t ly, uy;
    };
    // The reverberation y range comes from the mode, not from the 50..90 passed in. For example,
    // RT30 gives 0..1500 and clarity gives −40..40.
    const Case cases[] = {{RT60Mode, 0, 3000},
                          {RT30Mode, 0, 1500},
                          {RT20Mode, 0, 1000},
                          {DefinitionMode, 0, 100},
                          {ClarityMode, -40, 40}};
    for (const Case& c : cases) {
        GraphViews views;
        SetUpGraphics(views.ViewRecords, views.ShownViewRecord, RT60Mode);
        // The arguments are x 30..10000, y 50..90 and logarithmic false. The reverberation record
        // takes the x limits, and false drops LogX to 0.
        SetAllAxisLimits(views.ViewRecords, views.ShownViewRecord, c.mode, 30, 10000, 50, 90, false);
        const ViewRecord& rt = views.ViewRecords[ReverberationRecord];
        EXPECT_EQ(rt.LogX, 0) << c.mode;
        EXPECT_EQ(rt.LowerX, 30) << c.mode;
        EXPECT_EQ(rt.UpperX, 10000) << c.mode;
        EXPECT_EQ(rt.LowerY, c.ly) << c.mode;
        EXPECT_EQ(rt.UpperY, c.uy) << c.mode;
        // Only the fractional-octave and reverberation views take the flag.
        EXPECT_EQ(views.ViewRecords[FractionalOctaveRecord].LogX, 0);
        EXPECT_EQ(views.ViewRecords[LinearRecord].LogX, 0);
        // Records with fixed ranges keep them: the low-frequency x end stays 200 and the phase y
        // stays −180..180.
        EXPECT_EQ(views.ViewRecords[LowFrequencyRecord].UpperX, 200);
        EXPECT_EQ(views.ViewRecords[PhaseRecord].LowerY, -180);
        // Energy-time, by contrast, takes the y arguments.
        EXPECT_EQ(views.ViewRecords[EnergyTimeRecord].LowerY, 50);
    }
}

// view is the integer view code passed to SetAxisLimits. index is the one record that may change,
// and ly/uy are the y limits that record must end with.
struct LimitsCase {
    const char* name;
    int view;
    int mode;
    int index; // record expected to change
    std::int16_t logX;
    std::int32_t ly, uy; // expected y limits
};

TEST(SetAxisLimitsTest, ChangesOnlyTheShownViewsRecord)
{
    // Arguments throughout: x 100..1000, y 0..50, logarithmic requested.
    const LimitsCase cases[] = {
        {"impulse keeps y and stays linear", 1, RT60Mode, 0, 0, -100, 100},
        {"linear takes log", 2, RT60Mode, 1, -1, 0, 50},
        {"fractional octave always log", 3, RT60Mode, 2, -1, 0, 50},
        {"low frequency linear", 4, RT60Mode, 3, 0, 0, 50},
        {"low-frequency waterfall", 12, RT60Mode, 3, 0, 0, 50},
        {"reverberation RT60", 5, RT60Mode, 4, -1, 0, 50},
        {"reverberation RT20", 5, RT20Mode, 4, -1, 0, 50},
        {"reverberation clarity", 5, ClarityMode, 4, -1, -40, 40},
        {"reverberation definition", 5, DefinitionMode, 4, -1, 0, 100},
        {"energy-time linear", 6, RT60Mode, 5, 0, 0, 50},
        {"phase takes log, keeps y", 7, RT60Mode, 6, -1, -180, 180},
        {"cumulative decay", 10, RT60Mode, 7, 0, 0, 50},
        {"high-frequency waterfall", 11, RT60Mode, 7, 0, 0, 50},
    };
    // For each case, every other record must keep its limits and LogX. The working record must
    // come from the changed record, which the test checks by its title and its upper y.
    for (const LimitsCase& c : cases) {
        SCOPED_TRACE(c.name);
        GraphViews views;
        SetUpGraphics(views.ViewRecords, views.ShownViewRecord, RT60Mode);
        // GraphViews copies by value, so `before` is a snapshot taken before the change.
        const GraphViews before = views;
        SetAxisLimits(views.ViewRecords, views.ShownViewRecord, c.view, c.mode, 100, 1000, 0, 50, true);
        for (int i = 0; i < kViewRecordCount; ++i) {
            const ViewRecord& r = views.ViewRecords[i];
            if (i != c.index) {
                EXPECT_EQ(r.LowerX, before.ViewRecords[i].LowerX) << i;
                EXPECT_EQ(r.LowerY, before.ViewRecords[i].LowerY) << i;
                EXPECT_EQ(r.LogX, before.ViewRecords[i].LogX) << i;
                continue;
            }
            EXPECT_EQ(r.LogX, c.logX);
            EXPECT_EQ(r.LowerX, 100);
            EXPECT_EQ(r.UpperX, 1000);
            EXPECT_EQ(r.LowerY, c.ly);
            EXPECT_EQ(r.UpperY, c.uy);
        }
        EXPECT_EQ(views.ShownViewRecord.Title, views.ViewRecords[c.index].Title);
        EXPECT_EQ(views.ShownViewRecord.UpperY, c.uy);
    }
}

TEST(SetAxisLimitsTest, UnknownViewOrModeChangesNothing)
{
    // Codes 8, 9 and 0 name no view here, and modes 0 and 6 no reverberation mode. Both cases must
    // leave every record and the working title unchanged.
    const std::pair<int, int> cases[] = {{8, RT60Mode}, {9, RT60Mode}, {0, RT60Mode}, {5, 0}, {5, 6}};
    for (auto [view, mode] : cases) {
        GraphViews views;
        SetUpGraphics(views.ViewRecords, views.ShownViewRecord, RT60Mode);
        const GraphViews before = views;
        SetAxisLimits(views.ViewRecords, views.ShownViewRecord, view, mode, 100, 1000, 0, 50, true);
        for (int i = 0; i < kViewRecordCount; ++i) {
            EXPECT_EQ(views.ViewRecords[i].LowerX, before.ViewRecords[i].LowerX) << view;
            EXPECT_EQ(views.ViewRecords[i].UpperY, before.ViewRecords[i].UpperY) << view;
        }
        EXPECT_EQ(views.ShownViewRecord.Title, before.ShownViewRecord.Title);
    }
}

TEST(LoadViewScaleTest, CopiesAxisStateButNotTheDrawingScratch)
{
    ViewRecord from = plotRecord(-1, 20, 20000, 0, 3000);
    from.XCaption = "x";
    from.YCaption = "y";
    from.Title = "t";
    from.PlotLeft = 150;
    // These are arbitrary markers, used only to see whether the handles are copied.
    from.MetafileDC = 11;
    from.Metafile = 12;
    from.TextColour = 0xff123456u;
    from.GridColour = 0xff111111u;
    from.BackColour = 0xff222222u;
    from.YLabels[0] = 99;
    from.YLabelLast = 5;
    from.XScale = 3.0f;

    ViewRecord to;
    to.YLabels[0] = 7;
    to.YLabelLast = 2;
    to.YGridLast = 2;
    to.XScale = 1.5f;
    to.YOffset = 4.0f;
    to.GridColour = 0xff010101u;
    to.BackColour = 0xff020202u;
    // Limits, captions, title, plot edges, metafile handles and text colour come from `from`. The
    // tick lists, XScale/YOffset and the grid and background colours stay as `to` had them.
    LoadViewScale(from, to);

    EXPECT_EQ(to.LogX, -1);
    EXPECT_EQ(to.UpperY, 3000);
    EXPECT_EQ(to.Title, "t");
    EXPECT_EQ(to.YCaption, "y");
    EXPECT_EQ(to.PlotLeft, 150);
    EXPECT_EQ(to.PlotBottom, 1100);
    EXPECT_EQ(to.MetafileDC, 11);
    EXPECT_EQ(to.Metafile, 12);
    EXPECT_EQ(to.TextColour, 0xff123456u);
    EXPECT_EQ(to.YLabels[0], 7);
    EXPECT_EQ(to.YLabelLast, 2);
    EXPECT_EQ(to.XScale, 1.5f);
    EXPECT_EQ(to.YOffset, 4.0f);
    EXPECT_EQ(to.GridColour, 0xff010101u);
    EXPECT_EQ(to.BackColour, 0xff020202u);
}

// --- y ticks -----------------------------------------------------------

TEST(YAxisTicksTest, StepTableBoundaries)
{
    // Each pair checks the top of a step band and the first range above it: 960 gives 80, 961
    // gives 200. Past 64000 the step keeps doubling, and a negative range such as −30 gets the
    // same step as 30.
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {0, 1},        {10, 1},       {11, 3},       {30, 3},       {31, 6},       {60, 6},        {61, 10},
        {120, 10},     {121, 20},     {240, 20},     {241, 40},     {480, 40},     {481, 80},      {960, 80},
        {961, 200},    {2000, 200},   {2001, 400},   {4000, 400},   {4001, 800},   {8000, 800},    {8001, 1600},
        {16000, 1600}, {16001, 3200}, {32000, 3200}, {32001, 6400}, {64000, 6400}, {64001, 12800}, {-30, 3},
    };
    for (auto [r, step] : cases)
        EXPECT_EQ(YTickStep(r), step) << "range " << r;
}

TEST(YAxisTicksTest, ListsOfTheUsualRanges)
{
    struct Case {
        std::int32_t ly, uy;
        std::vector<std::int32_t> list;
    };
    // Ticks run from the lower limit by YTickStep and always end on the upper limit. A tick that
    // would fall within one step of that end is dropped. For 0..3000, step 400: 2800 is only 200
    // short of 3000, so the list jumps from 2400 to 3000.
    const Case cases[] = {
        {70, 100, range(70, 3, 100)},
        {-100, 100, range(-100, 20, 100)},
        {-180, 180, range(-180, 40, 180)},
        {0, 3000, concat(range(0, 400, 2400), {3000})},
        {0, 1500, concat(range(0, 200, 1200), {1500})},
        {0, 1000, range(0, 200, 1000)},
        {90, 100, range(90, 1, 100)},
        {-40, 40, range(-40, 10, 40)},
        {0, 100, range(0, 10, 100)},
        {70, 81, {70, 73, 76, 81}},
        {50, 50, {50}},
        // Beyond the original table: the step keeps doubling.
        {0, 40000, concat(range(0, 6400, 32000), {40000})},
        // Reversed limits: walked from the smaller to the larger.
        {100, 70, range(70, 3, 100)},
    };
    for (const Case& c : cases) {
        ViewRecord r = plotRecord(0, 20, 20000, c.ly, c.uy);
        SetYAxisTicks(r);
        EXPECT_EQ(yLabels(r), c.list) << c.ly << ".." << c.uy;
        EXPECT_EQ(yGrid(r), c.list) << c.ly << ".." << c.uy;
    }
}

TEST(YAxisTicksTest, NoStaleListsAndTheWalkEndsOnExtremeLimits)
{
    const std::pair<std::int32_t, std::int32_t> cases[] = {
        {0, 40000},
        {-2000000000, 2000000000},
        {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()},
        {std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
        {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min() + 5},
    };
    for (auto [ly, uy] : cases) {
        SCOPED_TRACE(std::to_string(ly) + ".." + std::to_string(uy));
        ViewRecord r = plotRecord(0, 20, 20000, ly, uy);
        // Lists left by a previous drawing of another view.
        r.YLabels.fill(12345);
        r.YGrid.fill(12345);
        r.YLabelLast = 60;
        r.YGridLast = 60;
        SetYAxisTicks(r);

        // The bounds are widened to 64 bits, so hi − lo for the full int32 range does not overflow
        // in the check.
        const std::int64_t lo = std::min(ly, uy);
        const std::int64_t hi = std::max(ly, uy);
        const std::vector<std::int32_t> list = yLabels(r);
        // The list is held to at most 13 ticks even for the widest ranges, which shows the walk
        // ends.
        ASSERT_LE(list.size(), 13u);
        EXPECT_EQ(yGrid(r), list);
        EXPECT_EQ(list.front(), lo == hi ? hi : lo);
        EXPECT_EQ(list.back(), hi);
        for (std::size_t i = 1; i < list.size(); ++i)
            EXPECT_LT(list[i - 1], list[i]);
        if (list.size() >= 2) {
            const std::int64_t step = YTickStep(hi - lo);
            // The last gap must lie in [step, 2·step). Shorter than one step means the dropping
            // rule failed; 2·step or more means a tick is missing.
            const std::int64_t lastGap = static_cast<std::int64_t>(list.back()) - list[list.size() - 2];
            EXPECT_GE(lastGap, step);
            EXPECT_LT(lastGap, 2 * step);
        }
    }
}

// --- mappings and x marks ------------------------------------------------

TEST(MappingTest, LimitsLandOnThePlotEdges)
{
    ViewRecord r = plotRecord(0, -2, 20, 70, 100);
    // PrepareFrame sets both mappings as well as returning the marks, which is why YPosition and
    // MapX work afterwards.
    std::vector<XMark> marks = PrepareFrame(r);
    EXPECT_EQ(YPosition(r, 70), 1100);
    EXPECT_EQ(YPosition(r, 100), 100);
    // 85 is the middle of 70..100, so it maps halfway between 1100 and 100.
    EXPECT_EQ(YPosition(r, 85), 600);
    EXPECT_EQ(RoundHalfEven(MapX(r, -2)), 100);
    EXPECT_EQ(RoundHalfEven(MapX(r, 20)), 1050);
    ASSERT_FALSE(marks.empty());
    EXPECT_EQ(marks.front(), (XMark{XMarkKind::Step, -2, 100}));
    EXPECT_EQ(marks.back(), (XMark{XMarkKind::End, 20, 1050}));

    ViewRecord log = plotRecord(-1, 20, 20000);
    ASSERT_TRUE(SetXMapping(log));
    EXPECT_NEAR(MapX(log, 20), 100.0f, 1e-3f);
    EXPECT_NEAR(MapX(log, 20000), 1050.0f, 1e-3f);
    // 632.4555 is the square root of 20 × 20000, and the midpoint of 100..1050 is 575.
    EXPECT_NEAR(MapX(log, 632.4555), 575.0f, 1e-2f); // geometric middle
}

TEST(XAxisMarksTest, LinearWalks)
{
    struct Case {
        std::int32_t lx, ux;
        std::vector<std::int64_t> steps;
    };
    // The step is about a fifth of the span: 22/5 gives 4, 100/5 gives 20, and 19980/5 gives 3996.
    // A step reaching the upper limit is left to the End mark, as 20000 is for 20..20000.
    const Case cases[] = {
        {-2, 20, {-2, 2, 6, 10, 14, 18}},
        {-50, 50, {-50, -30, -10, 10, 30}},
        {20, 20000, {20, 4016, 8012, 12008, 16004}},
        {20, 200, {20, 56, 92, 128, 164}},
        // 2000 maps to 1049.525, which rounds onto the right edge and is left out.
        {0, 2001, {0, 400, 800, 1200, 1600}},
    };
    for (const Case& c : cases) {
        ViewRecord r = plotRecord(0, c.lx, c.ux);
        const std::vector<XMark> marks = PrepareFrame(r);
        EXPECT_EQ(values(marks, XMarkKind::Step), c.steps) << c.lx << ".." << c.ux;
        ASSERT_FALSE(marks.empty());
        EXPECT_EQ(marks.back().kind, XMarkKind::End);
        EXPECT_EQ(marks.back().value, c.ux);
        EXPECT_EQ(marks.back().x, 1050);
        EXPECT_TRUE(values(marks, XMarkKind::Minor).empty());
    }
}

TEST(XAxisMarksTest, LogarithmicDecadesMinorsAndEnd)
{
    ViewRecord r = plotRecord(-1, 20, 20000);
    const std::vector<XMark> marks = PrepareFrame(r);
    // Decades are the lower limit times powers of ten below the upper limit. Minors are 2..9 times
    // each decade, and End closes at the upper limit.
    EXPECT_EQ(values(marks, XMarkKind::Decade), (std::vector<std::int64_t>{20, 200, 2000}));
    std::vector<std::int64_t> minors;
    for (std::int64_t d : {20, 200, 2000})
        for (int k = 2; k <= 9; ++k)
            minors.push_back(k * d);
    EXPECT_EQ(values(marks, XMarkKind::Minor), minors);
    EXPECT_EQ(values(marks, XMarkKind::End), (std::vector<std::int64_t>{20000}));
    // Decades sit one unit left of their place; the first is PlotLeft - 1.
    EXPECT_EQ(marks.front(), (XMark{XMarkKind::Decade, 20, 99}));
    EXPECT_EQ(marks.back(), (XMark{XMarkKind::End, 20000, 1050}));
    for (const XMark& m : marks)
        EXPECT_LE(m.x, 1050) << m.value;

    // Upper limit 10000: the minor lines 12000..18000 lie right of the plot.
    ViewRecord shorter = plotRecord(-1, 20, 10000);
    // Marks for minors past the upper limit stay in the list, with x beyond the right edge.
    for (const XMark& m : PrepareFrame(shorter)) {
        if (m.kind == XMarkKind::Minor) {
            EXPECT_EQ(m.x > 1050, m.value > 10000) << m.value;
        }
    }

    // Upper limit 15000: its closing line is drawn; 16000 and 18000 lie beyond.
    ViewRecord mid = plotRecord(-1, 20, 15000);
    const std::vector<XMark> midMarks = PrepareFrame(mid);
    // An upper limit that is not a decade still ends with End at the right edge.
    EXPECT_EQ(midMarks.back(), (XMark{XMarkKind::End, 15000, 1050}));
}

TEST(XAxisMarksTest, DegenerateRecordsEndWithFiniteMapping)
{
    struct Case {
        const char* name;
        std::int16_t logX;
        std::int32_t lx, ux;
    };
    // Each row makes a naive division or logarithm fail, either through a zero or negative span,
    // log of a value ≤ 0, or int32 overflow. The mapping must still be finite and the mark list
    // bounded.
    const Case cases[] = {
        {"linear span 2 (step rounds to 0)", 0, 10, 12},
        {"linear span 1", 0, 10, 11},
        {"linear equal limits", 0, 10, 10},
        {"linear reversed", 0, 100, 10},
        {"linear full 32-bit range", 0, std::numeric_limits<std::int32_t>::min(),
         std::numeric_limits<std::int32_t>::max()},
        {"log lower 0", -1, 0, 20000},
        {"log lower negative", -1, -50, 50},
        {"log both at or below 0", -1, -10, 0},
        {"log equal limits", -1, 100, 100},
        {"log reversed", -1, 20000, 20},
        {"log top of range", -1, std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The y limits are also equal (50..50), so the y mapping meets a zero range too.
        ViewRecord r = plotRecord(c.logX, c.lx, c.ux, 50, 50);
        const std::vector<XMark> marks = PrepareFrame(r);
        EXPECT_TRUE(std::isfinite(r.XScale));
        EXPECT_TRUE(std::isfinite(r.XOffset));
        EXPECT_TRUE(std::isfinite(r.YScale));
        EXPECT_TRUE(std::isfinite(r.YOffset));
        EXPECT_LE(marks.size(), 120u);
        EXPECT_TRUE(std::isfinite(MapX(r, 0.0)));
        if (c.logX == -1) {
            // Mapped from 1 when the lower limit is not a positive value.
            const LogXRange eff = EffectiveLogXRange(r);
            EXPECT_GE(eff.lower, 1);
            EXPECT_GT(eff.upper, eff.lower);
            ASSERT_FALSE(marks.empty());
            EXPECT_EQ(marks.front().kind, XMarkKind::Decade);
            EXPECT_EQ(marks.front().value, eff.lower);
            // A curve x of 0 lands far left of the plot, not at NaN.
            EXPECT_LT(MapX(r, 0.0), 100.0f);
        }
    }
    // For span 2 the fifth is 0, so LinearXStep raises it to 1. This gives steps 10 and 11, with
    // 12 left to End.
    ViewRecord step = plotRecord(0, 10, 12);
    EXPECT_EQ(LinearXStep(step), 1);
    EXPECT_EQ(values(PrepareFrame(step), XMarkKind::Step), (std::vector<std::int64_t>{10, 11}));
}

TEST(XAxisMarksTest, OtherLogXValueDrawsNoXAxisAndKeepsTheMapping)
{
    // LogX 1 is neither 0 (linear) nor −1 (log), so no x marks are made and the preset
    // XScale/XOffset survive.
    ViewRecord r = plotRecord(1, 20, 20000);
    r.XScale = 2.5f;
    r.XOffset = -7.0f;
    EXPECT_TRUE(PrepareFrame(r).empty());
    EXPECT_EQ(r.XScale, 2.5f);
    EXPECT_EQ(r.XOffset, -7.0f);
    // The y side is still prepared.
    EXPECT_EQ(r.YLabelLast, 10);
    EXPECT_EQ(YPosition(r, 100), 100);
}

// --- curve sets of the shown view ----------------------------------------

template <std::size_t N>
void fillSet(CurveSet<N>& set, int count)
{
    // Fills every slot with values derived from its index, so each value found after a copy traces
    // back to its source slot. The same count goes into every CurveCount.
    for (std::size_t i = 0; i < N; ++i) {
        set[i].CurveCount = count;
        set[i].Slot = static_cast<std::int32_t>(i);
        set[i].PointCount = 10 + static_cast<std::int32_t>(i);
        set[i].Reserved = 3;
        set[i].GateTime = 5.0f + static_cast<float>(i);
        set[i].GateWindow = "Hanning";
        set[i].Title = "curve " + std::to_string(i);
        set[i].Level.fill(static_cast<float>(i));
        set[i].X.fill(100.0f + static_cast<float>(i));
    }
}

TEST(CopyCurveArrayTest, CopiesTheHeaderCountOfCurves)
{
    LFCurveSet source;
    fillSet(source, 3);
    source[1].CurveCount = 99; // only the header's count matters
    ShownCurveSet shown;
    for (CurveRecord& r : shown) {
        r.Title = "old";
        r.GateTime = -1.0f;
        r.CurveCount = 8;
    }
    // Only record 0's CurveCount sets the count, and records 0..count inclusive are copied: a
    // count of 3 copies four records, each given CurveCount 3.
    CopyCurveArray(source, shown);
    for (int i = 0; i <= 3; ++i) {
        EXPECT_EQ(shown[i].CurveCount, 3);
        EXPECT_EQ(shown[i].Slot, i);
        EXPECT_EQ(shown[i].PointCount, 10 + i);
        EXPECT_EQ(shown[i].Reserved, 3);
        EXPECT_EQ(shown[i].Title, "curve " + std::to_string(i));
        EXPECT_EQ(shown[i].Level[1000], static_cast<float>(i));
        EXPECT_EQ(shown[i].X[0], 100.0f + i);
    }
    // GateTime and GateWindow come across only for record 0. Record 1 keeps the −1 it had.
    EXPECT_EQ(shown[0].GateTime, 5.0f);
    EXPECT_EQ(shown[0].GateWindow, "Hanning");
    EXPECT_EQ(shown[1].GateTime, -1.0f);
    EXPECT_EQ(shown[1].GateWindow, "");
    // Records past the count are left alone, including their own CurveCount.
    EXPECT_EQ(shown[4].Title, "old");
    EXPECT_EQ(shown[4].CurveCount, 8);

    // A negative count copies nothing.
    source[0].CurveCount = -1;
    ShownCurveSet untouched;
    untouched[0].Title = "keep";
    CopyCurveArray(source, untouched);
    EXPECT_EQ(untouched[0].Title, "keep");
}

TEST(CopyCurveArrayTest, ACountBeyondEitherSetIsCut)
{
    ShownCurveSet big;
    fillSet(big, 50);
    ImpulseCurveSet small;
    // A count of 50 is cut to the last index both sets hold. Here that is 4, and 4 is what each
    // copied CurveCount gets.
    CopyCurveArray(big, small); // destination holds 0..4
    EXPECT_EQ(small[4].Title, "curve 4");
    EXPECT_EQ(small[0].CurveCount, 4);

    PhaseCurveSet phase; // source holds 0..3, header says 9
    fillSet(phase, 9);
    ShownCurveSet shown;
    shown[4].Title = "untouched";
    // This time the source is the smaller set: a header of 9 is cut to 3, and shown[4] stays as it
    // was.
    CopyCurveArray(phase, shown);
    EXPECT_EQ(shown[3].Title, "curve 3");
    EXPECT_EQ(shown[3].CurveCount, 3);
    EXPECT_EQ(shown[4].Title, "untouched");
}

TEST(LoadShownViewTest, FlatViewsLoadRecordAndCurvesOthersOnlyEmpty)
{
    GraphViews views;
    SetUpGraphics(views.ViewRecords, views.ShownViewRecord, RT60Mode);
    LinearCurveSet linear;
    fillSet(linear, 2);

    // The waterfalls and what is no view.
    std::vector<int> codes = ZylTest::NoViewCodes();
    for (const int code : ZylTest::ViewCodes())
        if (!IsFlatView(code))
            codes.push_back(code);
    // Waterfall and non-view codes return false and leave the working record alone. They still
    // empty every shown curve, so no stale curves remain on screen.
    for (int code : codes) {
        ShownCurveSet shown;
        fillSet(shown, 10);
        const std::string before = views.ShownViewRecord.Title;
        EXPECT_FALSE(LoadShownView(views.ViewRecords, views.ShownViewRecord, code, linear, shown)) << code;
        EXPECT_EQ(views.ShownViewRecord.Title, before) << code;
        for (const CurveRecord& r : shown) {
            EXPECT_EQ(r.CurveCount, 0) << code;
            EXPECT_EQ(r.PointCount, 0) << code;
            EXPECT_EQ(r.Title, "") << code;
        }
    }

    ShownCurveSet shown;
    fillSet(shown, 10);
    ASSERT_TRUE(LoadShownView(views.ViewRecords, views.ShownViewRecord, LinearView, linear, shown));
    EXPECT_EQ(views.ShownViewRecord.Title, "Linear Frequency Response");
    // Count 2 copies records 0..2. All later records are emptied rather than left holding the 10
    // from fillSet.
    EXPECT_EQ(shown[0].CurveCount, 2);
    EXPECT_EQ(shown[2].Title, "curve 2");
    EXPECT_EQ(shown[3].Title, ""); // emptied, not copied
    EXPECT_EQ(shown[10].PointCount, 0);

    // A redraw after a limit change reloads the axis state only.
    views.ViewRecords[LinearRecord].UpperY = 120;
    // RefreshShownView reloads only the axis state of the view's own record; the curves are not
    // touched.
    RefreshShownView(views.ViewRecords, views.ShownViewRecord, LinearView);
    EXPECT_EQ(views.ShownViewRecord.UpperY, 120);
    views.ViewRecords[CumulativeDecayRecord].UpperY = 130;
    // For a waterfall code the refresh leaves the working record unchanged, so the 130 set on the
    // cumulative-decay record does not show.
    RefreshShownView(views.ViewRecords, views.ShownViewRecord, HighFrequencyWaterfallView);
    EXPECT_EQ(views.ShownViewRecord.UpperY, 120);
}

} // namespace
