/*
 * Tests the two time-domain waterfalls of a measurement document: their slice data, their done
 * flags, their drawing and their control panels. A synthetic decaying resonance with a
 * single-sample reference goes through the low- and high-frequency recalculations, and each
 * slice's level is checked against the decay the resonance must show over one slice spacing. The
 * flags TDLFDone and TDCSDDone decide whether a recalculation or a view command computes, only
 * redraws, or opens a panel, and the tests set them by hand to reach each case. The drawing tests
 * check the frame, the frequency marks, the slice polygons and the painted pixels on recording and
 * painter surfaces. The panel tests open TDLFForm and TDCSDForm against a stub window installed as
 * the active measurement window, and check that only Update writes to the document.
 */
#include "analysis/Sequential.h"
#include "analysis/Waterfall.h"
#include "document/Axes.h"
#include "display/GraphRenderer.h"
#include "display/PlotSurface.h"
#include "display/WaterfallRenderer.h"
#include "display/ui/TDCSDForm.h"
#include "display/ui/TDLFForm.h"
#include "document/ContextIDs.h"
#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "document/Numbers.h"

#include <gtest/gtest.h>

#include "support/QtTestApp.h"
#include "support/StubMeasurementWindow.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

namespace {

using namespace Zyl;
using Analysis::WaterfallKind;

// Built at static initialisation so the Qt application exists before any test paints or opens a
// widget; the pointer itself is never read.
[[maybe_unused]] const auto* const kQtTestApp = ZylTest::QtTestApp::Install("test_waterfall", ZylTest::AtExit::Delete);

// Matches FormSampleFrequency in makeDocument, so a sample index n lies n / kFs seconds after the
// start.
constexpr int kFs = 48000;
// 2400 / 48000 = 0.05 s. The resonance starts here and the reference's single sample sits here
// too, so both start at the same sample.
constexpr int kPeak = 2400; // 50 ms in, where the acquisition puts the peak

// A decaying resonance at f0 with quality factor q, starting at the peak:
// amplitude e^(-pi f0 t / q), so its level falls 20 lg(e) pi f0 / q dB per
// second wherever a gate looks at it.
std::vector<std::int16_t> resonance(double f0, double q)
{
    // The whole buffer starts at zero, so everything before kPeak stays silent and the resonance
    // begins abruptly at kPeak.
    std::vector<std::int16_t> s(MeasurementDocument::SampleCount, 0);
    // Time constant of the envelope. For example f0 = 100 Hz and q = 30 give tau = 30 / 314.16 ≈
    // 0.0955 s.
    const double tau = q / (std::numbers::pi * f0);
    // The bound on kPeak + n keeps every write inside the SampleCount samples.
    for (int n = 0; kPeak + n < MeasurementDocument::SampleCount; ++n) {
        const double t = static_cast<double>(n) / kFs;
        // A peak of 30000 stays inside the int16 range. The sine starts at 0 when n = 0, so the
        // first samples are small.
        const double v = 30000.0 * std::exp(-t / tau) * std::sin(2.0 * std::numbers::pi * f0 * t);
        // Both conditions are needed. At n = 0 the value is 0 but t is not past 10 tau, so early
        // zero crossings do not end the loop; only a value that rounds to zero after ten time
        // constants does.
        if (std::abs(v) < 0.5 && t > 10.0 * tau)
            break;
        // Rounded to an integer before the narrowing cast, so a value such as 0.4 becomes 0 and
        // not garbage.
        s[static_cast<std::size_t>(kPeak + n)] = static_cast<std::int16_t>(RoundHalfEven(v));
    }
    return s;
}

// A full-range two-channel window with a Dirac reference and the waterfall
// defaults a new window gets.
std::unique_ptr<MeasurementDocument> makeDocument(double f0 = 100.0, double q = 30.0)
{
    // Each test gets a fresh document, so the flags and slice sets of one test never leak into
    // another.
    auto doc = std::make_unique<MeasurementDocument>();
    // The defaults must come first; the fields set afterwards override what
    // SetDefaultConfiguration wrote.
    Module1::SetDefaultConfiguration(doc->FormConfig);
    doc->FormConfig.TwoChannel = 1;
    doc->FormConfig.MicCalibrated = 0;
    doc->FormSampleFrequency = kFs;
    doc->FormDownSampleFactor = 1;
    doc->SystemSamples = resonance(f0, q);
    // One non-zero reference sample, at the same index as the onset of the resonance.
    doc->ReferenceSamples[kPeak] = 30000;
    SetUpGraphics(doc->ViewRecords, doc->ShownViewRecord, 3);
    // Low-frequency settings: a 90 ms gate of type 1 (shown as "Hamming") over a 300 ms span. The
    // panel test expects its slider at 9 and 30.
    doc->LFTDGateTime = 90.0f;
    doc->LFTDGateType = 1;
    doc->LFTDTimeSpan = 300.0f;
    // High-frequency settings: a 0.7 ms gate of type 4 (shown as "Blackman") over a 1.5 ms span.
    doc->CSDTDGateTime = 0.7f;
    doc->CSDTDGateType = 4;
    doc->CSDTDTimeSpan = 1.5f;
    // Used as a sentinel. The tests expect a computation to leave saved at 0, so if it still reads
    // -1 afterwards, nothing was computed.
    doc->saved = -1;
    return doc;
}

// Level of an element at the grid point nearest `hz`.
float levelAt(const CurveRecord& r, double hz)
{
    // Linear scan for the X nearest hz. The strict < keeps the earlier index on a tie, and a
    // PointCount of 0 or 1 returns element 0's level.
    int best = 0;
    for (int i = 1; i < r.PointCount; ++i)
        if (std::abs(r.X[static_cast<std::size_t>(i)] - hz) < std::abs(r.X[static_cast<std::size_t>(best)] - hz))
            best = i;
    return r.Level[static_cast<std::size_t>(best)];
}

// ---- slice data ---------------------------------------------------------------

struct DecayCase {
    const char* name;
    WaterfallKind kind;
    // f0 and q build the resonance; gate, type and span are passed to the recalculation under
    // test.
    double f0, q;
    float gate;
    std::int32_t type;
    float span;
    int firstSlice; // first element whose gate (with its 2 ms lead) lies wholly in the decay
};

// Value-parameterised fixture over the two DecayCase rows below.
class WaterfallDecay : public ::testing::TestWithParam<DecayCase> {};

TEST_P(WaterfallDecay, EachLaterSliceFallsByTheDecayOfTheResonance)
{
    const DecayCase& c = GetParam();
    auto doc = makeDocument(c.f0, c.q);
    // Only the low-frequency recalculation returns a result that is asserted; the high-frequency
    // call's result is not checked.
    if (c.kind == WaterfallKind::LowFrequency)
        ASSERT_TRUE(Analysis::RecalculateTDLF(*doc, c.gate, c.type, c.span));
    else
        Analysis::RecalculateTDCSD(*doc, c.gate, c.type, c.span);
    // Picks the document's LFTDCurves or CSDTDCurves by kind.
    const WaterfallCurveSet& set = Analysis::SlicesOf(*doc, c.kind);

    // Element 0 is the set's header, holding the count, gate window name and gate time; the slices
    // are elements 1 to 35.
    ASSERT_EQ(set[0].CurveCount, 35);
    EXPECT_EQ(set[0].GateWindow, c.type == 1 ? "Hamming" : "Blackman");
    EXPECT_FLOAT_EQ(set[0].GateTime, c.gate);
    // The recalculation resets the sentinel that makeDocument set to -1.
    EXPECT_EQ(doc->saved, 0);
    for (int k = 1; k <= 35; ++k) {
        EXPECT_EQ(set[k].Slot, k);
        EXPECT_FLOAT_EQ(set[k].GateTime, c.gate);
        // The low-frequency set loses its last point to the band-limit blanking.
        EXPECT_EQ(set[k].PointCount, c.kind == WaterfallKind::LowFrequency ? 999 : 1000);
    }

    // Sliding a gate along e^(-t / tau) scales what it sees by e^(-spacing / tau).
    const double spacingSeconds = c.span / 35.0 / 1000.0;
    // Worked number for the low-frequency row: spacing = 300 / 35 / 1000 = 8.571 ms, 20 lg e =
    // 8.686, and 8.686 · π · 116.67 / 30 ≈ 106.1 dB/s, so about 0.91 dB per slice. For the
    // high-frequency row, 8.686 · π · 3500 / 50 · 0.2857 ms ≈ 0.55 dB.
    const double perSliceDb = 20.0 * std::log10(std::numbers::e) * std::numbers::pi * c.f0 / c.q * spacingSeconds;
    // Slices before firstSlice are skipped because their gates still reach the silence before the
    // onset. k stops at 34 so that k + 1 is at most 35.
    for (int k = c.firstSlice; k < 35; ++k) {
        const double drop = levelAt(set[k], c.f0) - levelAt(set[k + 1], c.f0);
        EXPECT_NEAR(drop, perSliceDb, 0.1) << "slices " << k << " to " << k + 1;
    }
    // The sum over all later slices checks the drift across the whole run, with a tolerance of 0.3
    // dB.
    const double total = levelAt(set[c.firstSlice], c.f0) - levelAt(set[35], c.f0);
    EXPECT_NEAR(total, perSliceDb * (35 - c.firstSlice), 0.3);
    // Normalised: the highest level of the set is 100 dB.
    float highest = -1000.0f;
    // Scans every point of every slice, so the maximum is taken over the whole set and not per
    // slice.
    for (int k = 1; k <= 35; ++k)
        for (int i = 0; i < set[k].PointCount; ++i)
            highest = std::max(highest, set[k].Level[static_cast<std::size_t>(i)]);
    EXPECT_NEAR(highest, 100.0f, 1e-3f);
}

// 35 / 0.3 = 116.67 Hz has a period of 8.571 ms, exactly one slice spacing. 3500 Hz has a period
// of 0.2857 ms, exactly 10 ms / 35. The lambda names each instance after its name field.
INSTANTIATE_TEST_SUITE_P(BothWaterfalls, WaterfallDecay,
                         ::testing::Values(
                             // The resonances make a whole number of cycles per slice spacing, so
                             // every gate meets the sine at the same phase (the window's short
                             // rise lets the phase move the level by some tenths of a dB).
                             // 116.7 Hz, Q 30: 0.91 dB per 8.57 ms slice.
                             DecayCase{"LowFrequency", WaterfallKind::LowFrequency, 35.0 / 0.3, 30.0, 90.0f, 1, 300.0f,
                                       2},
                             // 3.5 kHz, Q 50: 0.55 dB per 0.286 ms slice; the first slices' 2 ms
                             // lead still reaches back before the onset.
                             DecayCase{"HighFrequency", WaterfallKind::HighFrequency, 3500.0, 50.0, 0.7f, 4, 10.0f, 9}),
                         [](const ::testing::TestParamInfo<DecayCase>& info) { return std::string(info.param.name); });

// A gate only sees frequencies with at least one cycle inside it, so everything below that limit
// must be near silence.
TEST(WaterfallData, HighFrequencyCutsEverySliceBelowTheGatesLowestFrequency)
{
    auto doc = makeDocument(5000.0, 50.0);
    Analysis::RecalculateTDCSD(*doc, 0.7f, 4, 1.5f);
    // For a 0.7 ms gate, 1000 / 0.7 ≈ 1428.6 Hz.
    const float fMin = 1000.0f / 0.7f;
    for (int k = 1; k <= 35; ++k) {
        const CurveRecord& r = doc->CSDTDCurves[k];
        // The loop stops at the first X at or above fMin, which relies on X rising along the
        // slice.
        for (int i = 0; i < r.PointCount && r.X[static_cast<std::size_t>(i)] < fMin; ++i)
            ASSERT_LT(r.Level[static_cast<std::size_t>(i)], -100.0f) << "slice " << k << " point " << i;
    }
}

// ---- done flags -------------------------------------------------------------------

TEST(WaterfallFlags, ComputedOnceThenOnlyRedrawn)
{
    auto doc = makeDocument();
    // Returns true when it computed. The same function also accepts a view id, as the calls below
    // show.
    EXPECT_TRUE(Analysis::RecalculateTDGraphics(*doc, WaterfallKind::LowFrequency));
    EXPECT_EQ(doc->TDLFDone, 1);
    EXPECT_EQ(doc->LFTDCurves[0].CurveCount, 35);
    // Computing one waterfall leaves the other waterfall's flag and set alone.
    EXPECT_EQ(doc->TDCSDDone, 0) << "the other waterfall is untouched";
    EXPECT_EQ(doc->CSDTDCurves[0].CurveCount, 0);

    // The sentinel is set again so the next call can be seen to compute nothing.
    doc->saved = -1;
    EXPECT_FALSE(Analysis::RecalculateTDGraphics(*doc, Zyl::LowFrequencyWaterfallView));
    EXPECT_EQ(doc->saved, -1) << "a set flag computes nothing";
    // View 4 is not a waterfall view, so the call returns false whatever the flags say.
    EXPECT_FALSE(Analysis::RecalculateTDGraphics(*doc, 4)) << "not a waterfall view";
}

TEST(WaterfallFlags, RefusedComputationKeepsItsSlicesAndIsNotRepeated)
{
    // messages.shown() lists what was reported while this object is alive, so the count checks
    // below see only this test's messages.
    RecordingMessages messages;
    auto doc = makeDocument();
    ASSERT_TRUE(Analysis::RecalculateTDGraphics(*doc, WaterfallKind::LowFrequency));
    ASSERT_EQ(doc->LFTDCurves[0].CurveCount, 35);
    // Copied by value so the refused computation can be compared against the earlier slices.
    const WaterfallCurveSet before = doc->LFTDCurves;

    // A sequential window with gate 200 and span 500: 250 + 50 + 500 = 800 > 700.
    doc->SequentialTrue = 1;
    doc->LFTDGateTime = 200.0f;
    doc->LFTDTimeSpan = 500.0f;
    // The flag is cleared so that the next call tries to compute with the oversized settings.
    doc->TDLFDone = 0;
    doc->saved = -1;
    // The call still returns true when it refuses, and it reports through a message instead.
    EXPECT_TRUE(Analysis::RecalculateTDGraphics(*doc, WaterfallKind::LowFrequency));
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].text,
              QStringLiteral("Time Span + Gate Time is too high for Sequential measurements. - Reduce values."));
    // The flag is set even though nothing was computed, so the refusal and its message are not
    // repeated on the next showing.
    EXPECT_EQ(doc->TDLFDone, 1);
    EXPECT_EQ(doc->saved, -1) << "nothing was computed";
    ASSERT_EQ(doc->LFTDCurves[0].CurveCount, 35) << "the view keeps the slices it had";
    for (int k = 0; k <= 35; ++k) {
        EXPECT_EQ(doc->LFTDCurves[k].Slot, before[k].Slot) << "element " << k;
        EXPECT_EQ(doc->LFTDCurves[k].Level, before[k].Level) << "element " << k;
    }

    // Showing again neither recomputes nor repeats the message; the view
    // command finds the kept slices and just draws them.
    EXPECT_FALSE(Analysis::RecalculateTDGraphics(*doc, WaterfallKind::LowFrequency));
    // False here means the view command opens no panel, because the kept slices are enough to
    // draw.
    EXPECT_FALSE(Analysis::WaterfallViewCommand(*doc, Zyl::LowFrequencyWaterfallView));
    EXPECT_EQ(messages.shown().size(), 1u);

    // Settings within the limit compute again once the flag is cleared (a panel Update).
    doc->LFTDTimeSpan = 300.0f;
    // Clearing the flag stands in for the panel's Update, which leads to a recompute with the 300
    // ms span.
    doc->TDLFDone = 0;
    EXPECT_TRUE(Analysis::RecalculateTDGraphics(*doc, WaterfallKind::LowFrequency));
    EXPECT_EQ(doc->LFTDCurves[0].CurveCount, 35);
    EXPECT_EQ(messages.shown().size(), 1u);
}

// One row per combination of view id, preset flag and whether a set already exists, with the
// expected command result, whether it computes and what the flag ends at.
struct ViewCommandCase {
    const char* name;
    std::int32_t view;
    std::int32_t flag;
    bool slices;
    bool computes;
    bool opensPanel;
};

class WaterfallViewCommandCase : public ::testing::TestWithParam<ViewCommandCase> {};

TEST_P(WaterfallViewCommandCase, ComputesOnlyStaleSlicesAndOpensThePanelOfAnEmptySet)
{
    const ViewCommandCase& c = GetParam();
    auto doc = makeDocument();
    WaterfallKind kind;
    // Maps view 12 to the low-frequency kind and view 11 to the high-frequency kind; a
    // non-waterfall view would fail here.
    ASSERT_TRUE(Analysis::WaterfallOfView(c.view, &kind));
    if (c.slices)
        Analysis::RecalculateTDGraphics(*doc, kind);
    Analysis::DoneFlagOf(*doc, kind) = c.flag;
    // Starts from another view, so the check below shows the command switches GraphShown.
    doc->GraphShown = 1;
    doc->saved = -1;

    EXPECT_EQ(Analysis::WaterfallViewCommand(*doc, c.view), c.opensPanel);
    EXPECT_EQ(doc->GraphShown, c.view);
    EXPECT_EQ(doc->saved == 0, c.computes);
    EXPECT_EQ(Analysis::SlicesOf(*doc, kind)[0].CurveCount, c.slices ? 35 : 0);
    // A computation leaves the flag at 1; otherwise the flag keeps the value the row set.
    EXPECT_EQ(Analysis::DoneFlagOf(*doc, kind), c.computes ? 1 : c.flag);
}

// Only a set with slices and a cleared flag is recomputed. An empty set opens the panel whatever
// its flag, while a set with slices and a set flag is only drawn.
INSTANTIATE_TEST_SUITE_P(Table, WaterfallViewCommandCase,
                         ::testing::Values(ViewCommandCase{"CurrentSlices", 12, 1, true, false, false},
                                           ViewCommandCase{"ClosedWithoutUpdate", 12, 1, false, false, true},
                                           ViewCommandCase{"NewWindow", 12, 0, false, false, true},
                                           // The test-CD processing clears the flags and keeps the sets.
                                           ViewCommandCase{"StaleSlicesLow", 12, 0, true, true, false},
                                           ViewCommandCase{"StaleSlicesHigh", 11, 0, true, true, false}),
                         [](const ::testing::TestParamInfo<ViewCommandCase>& info) {
                             // The row's name becomes the test name.
                             return std::string(info.param.name);
                         });

TEST(WaterfallFlags, SequentialClearingWithTheOtherWaterfallShown)
{
    auto doc = makeDocument();
    Analysis::RecalculateTDGraphics(*doc, WaterfallKind::LowFrequency);
    Analysis::RecalculateTDGraphics(*doc, WaterfallKind::HighFrequency);
    doc->GraphShown = Zyl::HighFrequencyWaterfallView;
    // With the high-frequency view shown, the test expects only the low-frequency flag to be
    // cleared; the shown view keeps its flag and its 35 slices.
    Analysis::ClearNonSequential(*doc);
    EXPECT_EQ(doc->TDLFDone, 0);
    EXPECT_EQ(doc->TDCSDDone, 1);
    EXPECT_EQ(doc->CSDTDCurves[0].CurveCount, 35);

    // The view command shows the empty frame and the panel; loading the view
    // (LoadGraphics) computes it with the window's current data.
    EXPECT_TRUE(Analysis::WaterfallViewCommand(*doc, Zyl::LowFrequencyWaterfallView));
    // Called with a view id this time; with the flag at 0 it computes.
    EXPECT_TRUE(Analysis::RecalculateTDGraphics(*doc, Zyl::LowFrequencyWaterfallView));
    EXPECT_EQ(doc->LFTDCurves[0].CurveCount, 35);
    EXPECT_EQ(doc->TDLFDone, 1);
}

// ---- drawing ------------------------------------------------------------------------

WaterfallLayout layoutFor(std::int32_t lowerX, std::int32_t upperX, std::int32_t lowerY = 70, std::int32_t upperY = 100,
                          float span = 300.0f)
{
    // A bare view record that carries only what the layout reads: axis limits, captions and a
    // title.
    ViewRecord r{};
    r.LowerX = lowerX;
    r.UpperX = upperX;
    r.LowerY = lowerY;
    r.UpperY = upperY;
    r.XCaption = "Frequency (Hz)";
    r.YCaption = "Level (dB)";
    r.Title = "Low Frequency Waterfall";
    WaterfallLayout l;
    // The layout has to be prepared before the mapping is set from it.
    Prepare3DLayout(r, l, span);
    SetWaterfallMapping(l);
    return l;
}

// Keeps only the mark values, so the whole walk can be compared with one equality.
std::vector<std::int64_t> values(const std::vector<WaterfallXMark>& marks)
{
    std::vector<std::int64_t> v;
    for (const WaterfallXMark& m : marks)
        v.push_back(m.value);
    return v;
}

struct TickCase {
    const char* name;
    std::int32_t lower, upper;
    std::vector<std::int64_t> expected;
};

class WaterfallTicks : public ::testing::TestWithParam<TickCase> {};

// The marks step by a fifth of the span: 180 / 5 = 36 Hz for 20 to 200 Hz, and 19980 / 5 = 3996 Hz
// for 20 to 20000 Hz.
TEST_P(WaterfallTicks, FrequencyWalkEndsOnTheUpperLimit)
{
    const TickCase& c = GetParam();
    EXPECT_EQ(values(WaterfallFrequencyMarks(layoutFor(c.lower, c.upper))), c.expected);
}

// When the upper limit is not above the lower one, a single mark at the upper limit is left: 100
// for equal limits, and 20 for 200 down to 20.
INSTANTIATE_TEST_SUITE_P(Table, WaterfallTicks,
                         ::testing::Values(TickCase{"LowFrequency", 20, 200, {20, 56, 92, 128, 164, 200}},
                                           TickCase{"FullRange", 20, 20000, {20, 4016, 8012, 12008, 16004, 20000}},
                                           // Spans whose fifth rounds to 0 Hz step by 1 Hz.
                                           TickCase{"TwoHertz", 100, 102, {100, 101, 102}},
                                           TickCase{"OneHertz", 100, 101, {100, 101}},
                                           TickCase{"EqualLimits", 100, 100, {100}},
                                           TickCase{"Reversed", 200, 20, {20}}),
                         [](const ::testing::TestParamInfo<TickCase>& info) { return std::string(info.param.name); });

// A screen drawing of `slices` on a recording surface.
struct Drawn {
    // Holds the recorded surface together with the parameters and layout it was drawn with;
    // drawScreen returns all three in one heap object.
    WaterfallRecordingSurface surface;
    RenderParameters parameters;
    WaterfallLayout layout;
};

std::unique_ptr<Drawn> drawScreen(const WaterfallLayout& layout, std::span<const CurveRecord> slices,
                                  float gate = 90.0f, std::int32_t type = 1)
{
    auto d = std::make_unique<Drawn>();
    d->parameters.colours = DefaultColourTable();
    d->parameters.colours[1] = 0x00e0f0ff; // not white, so fills are told apart
    d->layout = layout;
    // Draws the frame, the slices and the gate block for the given gate time and type onto
    // d->surface.
    WaterfallRenderer(d->surface, d->parameters).DrawScreen(d->layout, slices, gate, type);
    return d;
}

// Returns the first text item whose string and first point both match exactly, or nullptr.
const RecordingSurface::Item* textAt(const RecordingSurface& s, const std::string& text, QPoint at)
{
    for (const RecordingSurface::Item& i : s.items())
        if (i.kind == RecordingSurface::Kind::Text && i.text == text && i.points[0] == at)
            return &i;
    return nullptr;
}

TEST(WaterfallDrawing, FrameScalesAndCaptions)
{
    WaterfallCurveSet empty;
    auto d = drawScreen(layoutFor(20, 200), empty);
    const RecordingSurface& s = d->surface.plot();

    // Back scale at y 60, front scale 150 units left at y 1119; labels centred by 5 units a character.
    const std::vector<std::pair<std::string, int>> back = {{" 20", 200},  {" 56", 380},  {" 92", 560},
                                                           {" 128", 740}, {" 164", 920}, {" 200", 1100}};
    // Worked example: " 20" has three characters, so it sits at x = 200 − 15 = 185 on the back
    // scale and at 200 − 150 − 15 = 35 on the front scale.
    for (const auto& [label, x] : back) {
        const int len = static_cast<int>(label.size());
        EXPECT_TRUE(textAt(s, label, QPoint(x - 5 * len, 60))) << label;
        EXPECT_TRUE(textAt(s, label, QPoint(x - 150 - 5 * len, 1119))) << label;
    }
    // Level labels 70, 73, ..., 97, 100 at the right of the back plane.
    for (int v = 70; v <= 97; v += 3)
        EXPECT_TRUE(textAt(s, NumberText(v), QPoint(1110, RoundHalfEven(800.0 - (v - 70) * 700.0 / 30.0) - 15))) << v;
    // The top label is checked on its own: 800 − 700 − 15 = 85.
    EXPECT_TRUE(textAt(s, " 100", QPoint(1110, 85)));
    EXPECT_TRUE(textAt(s, "Time", QPoint(1045, 950)));
    EXPECT_TRUE(textAt(s, "( 300 ms )", QPoint(1045, 975)));
    // Caption x = 50 + 760 / 2 = 430; title x = 670 / 2 + 200 = 535.
    EXPECT_TRUE(textAt(s, "Frequency (Hz)", QPoint(50 + (900 - 140) / 2, 1145)));
    EXPECT_TRUE(textAt(s, "Low Frequency Waterfall", QPoint((900 - 230) / 2 + 200, 25)));
    const RecordingSurface::Item* yCaption = s.findText("Level (dB)");
    ASSERT_TRUE(yCaption);
    // The level caption is the one text with an angle, 900, anchored at (1150, 500).
    EXPECT_EQ(yCaption->font.angle, 900);
    EXPECT_EQ(yCaption->points[0], QPoint(1150, 450 + 50));
    // Without slices the screen shows no gate block.
    EXPECT_FALSE(s.findText("Gate Time"));
    // With no slices, no polygon is recorded.
    EXPECT_TRUE(d->surface.polygons().empty());

    // Base lines of the 35 slice positions, the front one 150 left and 291 down.
    int baseLines = 0;
    for (const RecordingSurface::Item& i : s.itemsOf(RecordingSurface::Kind::Line))
        if (i.points[0].y() == i.points[1].y() && i.points[1].x() - i.points[0].x() == 900 && i.points[0].y() >= 800)
            ++baseLines;
    EXPECT_EQ(baseLines, 35 + 1) << "and the 70 dB grid line on slice 1's base line";

    // The span text follows the layout's span argument, here 1.5 ms.
    auto hf = drawScreen(layoutFor(20, 20000, 70, 100, 1.5f), empty);
    EXPECT_TRUE(hf->surface.plot().findText("( 1.5 ms )"));
}

// Copies (x, level) pairs into a slice record; the pairs must fit in the record's arrays.
CurveRecord sliceRecord(int k, const std::vector<std::pair<float, float>>& points)
{
    CurveRecord r;
    r.Slot = k;
    r.PointCount = static_cast<std::int32_t>(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        r.X[i] = points[i].first;
        r.Level[i] = points[i].second;
    }
    return r;
}

TEST(WaterfallDrawing, SlicePolygonEdges)
{
    const WaterfallLayout l = layoutFor(20, 200);
    // Slice 18 (dx -72.86, dy 145.71): a point at LowerX at or above UpperY.
    const std::vector<QPoint> p18 = SlicePolygon(l, sliceRecord(18, {{20.0f, 120.0f}, {110.0f, 50.0f}}), 18);
    // Five vertices: the left end of the base, the held top, the second point dropped to the base,
    // the base again, and the right end of the base.
    ASSERT_EQ(p18.size(), 5u);
    // Slice 18 is offset by 17 steps: x = 200 − 72.86 ≈ 127 and y = 800 + 145.71 ≈ 946.
    EXPECT_EQ(p18[0], QPoint(127, 946));
    EXPECT_EQ(p18[1], QPoint(127, 246)) << "held at the top";
    // 110 Hz lies halfway along 20 to 200 Hz, so x = 200 + 450 = 650, shifted to 650 − 72.86 ≈
    // 577.
    EXPECT_EQ(p18[2], QPoint(RoundHalfEven(650.0 - 72.857), 946)) << "below LowerY lies on the base line";
    EXPECT_EQ(p18[3], QPoint(p18[2].x(), 946));
    EXPECT_EQ(p18.back(), QPoint(1027, 946));

    // Data wider than the axis: from the first point at the left edge to the
    // last inside, then straight down.
    const std::vector<QPoint> wide = SlicePolygon(l,
                                                  sliceRecord(1, {{0.0f, 85.0f},
                                                                  {10.0f, 85.0f},
                                                                  {20.0f, 85.0f},
                                                                  {100.0f, 85.0f},
                                                                  {200.0f, 85.0f},
                                                                  {210.0f, 85.0f},
                                                                  {300.0f, 85.0f}}),
                                                  1);
    // Points at 0, 10, 210 and 300 Hz lie outside 20 to 200 Hz and give no vertex of their own.
    ASSERT_EQ(wide.size(), 6u);
    // Level 85 maps to y = 800 − 15 · 700 / 30 = 450.
    EXPECT_EQ(wide[1], QPoint(200, 450));
    EXPECT_EQ(wide[3], QPoint(1100, 450));
    EXPECT_EQ(wide[4], QPoint(1100, 800));

    // When no point falls inside the axis, no polygon is returned at all.
    EXPECT_TRUE(SlicePolygon(l, sliceRecord(1, {{1.0f, 90.0f}, {10.0f, 90.0f}}), 1).empty()) << "all left of the axis";
    EXPECT_TRUE(SlicePolygon(l, sliceRecord(1, {{300.0f, 90.0f}}), 1).empty()) << "all right of the axis";
}

TEST(WaterfallDrawing, ThousandPointsInsideTheAxisKeepEveryVertex)
{
    // A frame wider than the data lets all 1000 points in: 1003 vertices.
    const WaterfallLayout l = layoutFor(0, 2000);
    CurveRecord r;
    r.Slot = 35;
    r.PointCount = 1000;
    for (int i = 0; i < 1000; ++i) {
        r.X[static_cast<std::size_t>(i)] = static_cast<float>(i);
        r.Level[static_cast<std::size_t>(i)] = 70.0f + static_cast<float>(i % 30);
    }
    const std::vector<QPoint> p = SlicePolygon(l, r, 35);
    // The 0 to 2000 Hz axis holds every X from 0 to 999, so all 1000 points are kept, plus 3 more
    // vertices.
    EXPECT_EQ(p.size(), 1003u);
    // A stored count beyond the arrays reads no further than they hold.
    r.PointCount = 5000;
    // The bound is CurvePointCapacity + 3, whatever PointCount claims.
    EXPECT_LE(SlicePolygon(l, r, 35).size(), static_cast<std::size_t>(CurvePointCapacity) + 3);
}

TEST(WaterfallDrawing, ComputedSlicesBackToFrontWithinTheirPlanes)
{
    auto doc = makeDocument();
    Analysis::RecalculateTDGraphics(*doc, WaterfallKind::LowFrequency);
    WaterfallSource source;
    // Looks up the slice set, the view record and the span for view 12.
    ASSERT_TRUE(WaterfallSourceOf(*doc, 12, &source));
    WaterfallLayout layout;
    Prepare3DLayout(*source.record, layout, source.spanMs);
    // Gate type 3 is passed so the screen's spelling of that type can be checked below.
    auto d = drawScreen(layout, source.slices, 90.0f, 3);

    const auto& polygons = d->surface.polygons();
    // One polygon for each slice, in order, so polygons[k − 1] belongs to slice k.
    ASSERT_EQ(polygons.size(), 35u);
    const QRgb background = TableColour(d->parameters.colours[1]);
    for (int k = 1; k <= 35; ++k) {
        const auto& p = polygons[static_cast<std::size_t>(k - 1)];
        // Slice k is shifted by −150 / 35 · (k − 1) across and 300 / 35 · (k − 1) down. For slice
        // 35 that is −145.7 and 291.4.
        const double dx = -150.0 / 35.0 * (k - 1);
        const double dy = 300.0 / 35.0 * (k - 1);
        EXPECT_EQ(p.fill, background);
        EXPECT_EQ(p.outline, TableColour(d->parameters.colours[3]));
        // The first vertex lies on the slice's own base line, and the back slice comes first in
        // the list.
        EXPECT_EQ(p.vertices.front().y(), RoundHalfEven(800.0 + dy)) << "drawn from the back to the front";
        for (const QPoint& v : p.vertices) {
            ASSERT_GE(v.x(), RoundHalfEven(200.0 + dx)) << "slice " << k;
            ASSERT_LE(v.x(), RoundHalfEven(1100.0 + dx)) << "slice " << k;
            ASSERT_GE(v.y(), RoundHalfEven(100.0 + dy)) << "slice " << k;
            ASSERT_LE(v.y(), RoundHalfEven(800.0 + dy)) << "slice " << k;
        }
    }
    // plotItemsBefore counts the plot items recorded before the polygon, so a count over 100
    // places the first slice after the frame.
    EXPECT_GT(polygons[0].plotItemsBefore, 100u) << "after the frame";
    EXPECT_TRUE(d->surface.plot().findText("Bartlet")) << "the screen's spelling of gate type 3";
    // The gate block's time and truncation texts sit at fixed places at the left.
    EXPECT_TRUE(textAt(d->surface.plot(), " 90 ms", QPoint(10, 50)));
    EXPECT_TRUE(textAt(d->surface.plot(), "Gate Truncation ", QPoint(10, 90)));
}

TEST(WaterfallDrawing, PictureTakesTheGateBlockFromTheHeader)
{
    auto doc = makeDocument();
    doc->CSDTDGateType = 3;
    RenderParameters picture;
    // The picture profile; the web caption set here appears at (800, 1160) below.
    picture.profile = RenderProfile::Picture();
    picture.profile.webCaption = "zyl.example";
    picture.colours = DefaultColourTable();

    // Never computed: the frame with a zero gate time and an empty name.
    WaterfallRecordingSurface empty;
    // View 11 has not been computed yet, so the gate block shows a zero time and an empty name.
    DrawWaterfallPicture(empty, *doc, 11, picture);
    EXPECT_TRUE(textAt(empty.plot(), " 0 ms", QPoint(10, 50)));
    EXPECT_TRUE(textAt(empty.plot(), "", QPoint(10, 120)));
    EXPECT_TRUE(empty.polygons().empty());

    Analysis::RecalculateTDGraphics(*doc, WaterfallKind::HighFrequency);
    WaterfallRecordingSurface s;
    DrawWaterfallPicture(s, *doc, 11, picture);
    // A 0.7 ms gate is written without its leading zero, as " .7 ms".
    EXPECT_TRUE(textAt(s.plot(), " .7 ms", QPoint(10, 50)));
    // In the picture, gate type 3 is spelled "Bartlett", where the screen's spelling checked above
    // is "Bartlet".
    EXPECT_TRUE(textAt(s.plot(), "Bartlett", QPoint(10, 120)));
    EXPECT_TRUE(textAt(s.plot(), "zyl.example", QPoint(800, 1160)));
    EXPECT_FALSE(s.plot().findText("Energy (dB)")) << "no level caption in the picture";
    ASSERT_EQ(s.polygons().size(), 35u);
    for (const auto& p : s.polygons())
        EXPECT_EQ(p.fill, kWhite);
    const auto rects = s.plot().itemsOf(RecordingSurface::Kind::Rectangle);
    ASSERT_FALSE(rects.empty());
    EXPECT_EQ(rects[0].colour, kWhite);
}

// The level grid line at 70 dB runs along slice 1's base line (y 800); in a
// waterfall of flat slices at the top every later slice covers it. Drawn
// 1:1 into an image, the pixel at (500, 800) shows the fill, not the line.
TEST(WaterfallDrawing, NearerSlicesCoverWhatLiesBehindThem)
{
    auto doc = makeDocument();
    doc->GraphShown = 12;
    // The header count is set by hand, without a recalculation, so the slices are exactly the flat
    // ones built below.
    doc->LFTDCurves[0].CurveCount = 35;
    for (int k = 1; k <= 35; ++k) {
        CurveRecord& r = doc->LFTDCurves[k];
        r.Slot = k;
        r.PointCount = 1000;
        for (int i = 0; i < 1000; ++i) {
            // X runs from 0 to 249.75 Hz in 0.25 Hz steps.
            r.X[static_cast<std::size_t>(i)] = 0.25f * static_cast<float>(i);
            r.Level[static_cast<std::size_t>(i)] = 100.0f;
        }
    }
    ColourTableArray colours = DefaultColourTable();
    colours[1] = 0x00c0ffff; // light yellow background
    colours[3] = 0x000000ff; // red slices
    const QRgb background = TableColour(colours[1]);

    // 1200 × 1200 matches the 1200-unit drawing space, so one unit maps to one pixel and (500,
    // 800) lands on slice 1's base line.
    QImage screen(1200, 1200, QImage::Format_RGB32);
    {
        QPainter painter(&screen);
        PaintWaterfallView(painter, screen.rect(), *doc, colours);
    }
    // The background colour here, and not the grid line, shows that later slices were filled over
    // it.
    EXPECT_EQ(screen.pixel(500, 800), background);
    EXPECT_EQ(screen.pixel(500, 100), TableColour(colours[3])) << "slice 1's outline at the top";

    // The picture's waterfall through a plain PainterSurface, which has no
    // polygons: the rectangle fill covers the same.
    RenderParameters picture;
    picture.profile = RenderProfile::Picture();
    picture.colours = colours;
    QImage copy(1600, 1200, QImage::Format_RGB32);
    // Filled grey first, so that white at (500, 800) proves the picture painted there.
    copy.fill(Qt::gray);
    {
        QPainter painter(&copy);
        PainterSurface surface(painter, QSize(1600, 1200), copy.rect(), false);
        DrawWaterfallPicture(surface, *doc, 12, picture);
    }
    EXPECT_EQ(copy.pixel(500, 800), kWhite);
    EXPECT_EQ(copy.pixel(500, 100), TableColour(colours[3]));
}

// Both waterfalls of the resonance as the screen and the picture show them,
// saved as PNGs for a look by eye when ZYL_WATERFALL_PNG names a folder.
TEST(WaterfallDrawing, ImagesOfBothWaterfalls)
{
    // When the variable is not set, folder is null and nothing is saved.
    const char* folder = std::getenv("ZYL_WATERFALL_PNG");
    // Q 8 decays faster than the default Q 30.
    auto doc = makeDocument(100.0, 8.0);
    // A second, higher resonance for the high-frequency waterfall.
    const std::vector<std::int16_t> high = resonance(6000.0, 40.0);
    // Both signals are halved before adding; each stays within 30000, so the sum stays inside
    // int16.
    for (std::size_t i = 0; i < high.size(); ++i)
        doc->SystemSamples[i] = static_cast<std::int16_t>(doc->SystemSamples[i] / 2 + high[i] / 2);
    doc->CSDTDTimeSpan = 3.0f;
    doc->ViewRecords[ViewRecordIndex(11)].LowerY = 40;
    doc->ViewRecords[ViewRecordIndex(12)].LowerY = 50;
    Analysis::RecalculateTDGraphics(*doc, WaterfallKind::LowFrequency);
    Analysis::RecalculateTDGraphics(*doc, WaterfallKind::HighFrequency);
    const ColourTableArray colours = DefaultColourTable();

    for (const int view : {12, 11}) {
        doc->GraphShown = view;
        QImage screen(900, 700, QImage::Format_RGB32);
        // Filled black, so that finding the background colour at (2, 2) proves it was painted.
        screen.fill(Qt::black);
        {
            QPainter painter(&screen);
            PaintWaterfallView(painter, screen.rect(), *doc, colours);
        }
        // Something of the slice colour was drawn, and the top left corner holds the background.
        bool sliceColour = false;
        // Stops at the first pixel of the slice colour.
        for (int y = 0; y < screen.height() && !sliceColour; ++y)
            for (int x = 0; x < screen.width() && !sliceColour; ++x)
                sliceColour = screen.pixel(x, y) == TableColour(colours[3]);
        EXPECT_TRUE(sliceColour) << view;
        EXPECT_EQ(screen.pixel(2, 2), TableColour(colours[1])) << view;

        QImage copy(1600, 1200, QImage::Format_RGB32);
        copy.fill(Qt::white);
        {
            QPainter painter(&copy);
            // This surface takes polygons; the PainterSurface below has none and fills with
            // rectangles instead.
            WaterfallPainterSurface surface(painter, QSize(1600, 1200), copy.rect());
            RenderParameters picture;
            picture.profile = RenderProfile::Picture();
            picture.colours = colours;
            DrawWaterfallPicture(surface, *doc, view, picture);
        }
        // The same through a surface without polygons, filled by rectangles.
        QImage filled(1600, 1200, QImage::Format_RGB32);
        filled.fill(Qt::white);
        {
            QPainter painter(&filled);
            PainterSurface surface(painter, QSize(1600, 1200), filled.rect());
            RenderParameters picture;
            picture.profile = RenderProfile::Picture();
            picture.colours = colours;
            DrawWaterfallPicture(surface, *doc, view, picture);
        }
        // The images are written only when a folder was named; the checks above run either way.
        if (folder) {
            const QString name = view == 12 ? QStringLiteral("lf") : QStringLiteral("hf");
            filled.save(QString::fromLocal8Bit(folder) + QStringLiteral("/waterfall-picture-rects-%1.png").arg(name));
            screen.save(QString::fromLocal8Bit(folder) + QStringLiteral("/waterfall-%1.png").arg(name));
            copy.save(QString::fromLocal8Bit(folder) + QStringLiteral("/waterfall-picture-%1.png").arg(name));
        }
    }
}

// ---- panels ---------------------------------------------------------------------------

class TestWindow : public QObject, public ZylTest::StubMeasurementWindow {
public:
    // Stands in for a measurement window and counts the LoadGraphics and focusPicture1 calls the
    // panels make.
    explicit TestWindow(std::unique_ptr<MeasurementDocument> d) : doc(std::move(d)) {}
    MeasurementDocument& document() override { return *doc; }
    void LoadGraphics() override { ++loadGraphics; }
    void focusPicture1() override { ++focus; }

    std::unique_ptr<MeasurementDocument> doc;
    int loadGraphics = 0;
    int focus = 0;
};

// Registers itself as the help viewer for as long as it lives, and records each context it is
// asked to show.
class RecordingHelp : public ContextIDs::HelpViewer {
public:
    RecordingHelp() { ContextIDs::SetHelpViewer(this); }
    ~RecordingHelp() override { ContextIDs::SetHelpViewer(nullptr); }
    void showContext(std::int32_t context) override { contexts.push_back(context); }
    void close() override {}
    std::vector<std::int32_t> contexts;
};

class WaterfallPanels : public ::testing::Test {
protected:
    void SetUp() override
    {
        window = std::make_unique<TestWindow>(makeDocument());
        // The same object is passed twice, once as each of its two bases.
        Module1::ActiveMeasurementWindow.set(window.get(), window.get());
        Module1::ActiveWindowCaption = QStringLiteral("/data/rooms/Test.zyl");
    }
    void TearDown() override
    {
        Module1::ActiveMeasurementWindow.clear();
        // The panels are owned by unique_ptrs inside the test body and destroyed before TearDown,
        // so any top-level widget left here is one that was never freed.
        EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a panel leaked";
    }

    template <class Panel>
    std::unique_ptr<Panel> open()
    {
        auto p = std::make_unique<Panel>();
        // Qt deletes a widget on close when WA_DeleteOnClose is set, which would free it a second
        // time under the unique_ptr; clearing the attribute makes Close only hide the panel.
        p->setAttribute(Qt::WA_DeleteOnClose, false);
        p->show();
        // Lets the show and its pending events finish before the test reads the widgets.
        QApplication::processEvents();
        return p;
    }
    static QSlider* slider(QWidget* p, const char* name) { return p->findChild<QSlider*>(QLatin1String(name)); }
    // The named child must exist; a wrong name gives a null pointer here.
    static QString text(QWidget* p, const char* name) { return p->findChild<QLineEdit*>(QLatin1String(name))->text(); }
    static QListWidget* list(QWidget* p) { return p->findChild<QListWidget*>(QStringLiteral("TDLFList")); }
    static void click(QWidget* p, const char* name) { p->findChild<QPushButton*>(QLatin1String(name))->click(); }

    std::unique_ptr<TestWindow> window;
};

TEST_F(WaterfallPanels, OpenWithTheWindowsSettings)
{
    auto lf = open<TDLFForm>();
    // The title takes only the file name from ActiveWindowCaption, not its folders.
    EXPECT_EQ(lf->windowTitle(), QStringLiteral("Test.zyl - Low Frequency 3D Control"));
    EXPECT_EQ(text(lf.get(), "GateTimeText"), QStringLiteral(" 90"));
    // The low-frequency sliders count tens of ms: 90 ms gives 9 and 300 ms gives 30. The
    // high-frequency sliders count tenths of a ms: 0.7 gives 7 and 1.5 gives 15.
    EXPECT_EQ(slider(lf.get(), "GateTime")->value(), 9);
    EXPECT_EQ(text(lf.get(), "TimeSpan"), QStringLiteral(" 300"));
    EXPECT_EQ(slider(lf.get(), "TimeSpanSlider")->value(), 30);
    ASSERT_TRUE(list(lf.get())->currentItem());
    EXPECT_EQ(list(lf.get())->currentItem()->text(), QStringLiteral("Hamming"));
    EXPECT_EQ(list(lf.get())->count(), 6);

    auto hf = open<TDCSDForm>();
    EXPECT_EQ(hf->windowTitle(), QStringLiteral("Test.zyl - High Frequency 3D Control"));
    EXPECT_EQ(text(hf.get(), "GateTimeText"), QStringLiteral(" .7"));
    EXPECT_EQ(slider(hf.get(), "GateTime")->value(), 7);
    EXPECT_EQ(text(hf.get(), "TimeSpan"), QStringLiteral(" 1.5"));
    EXPECT_EQ(slider(hf.get(), "TimeSpanSlider")->value(), 15);
    EXPECT_EQ(list(hf.get())->currentItem()->text(), QStringLiteral("Blackman"));
    // Every gate type is on screen without scrolling.
    for (auto* panel : {static_cast<QWidget*>(lf.get()), static_cast<QWidget*>(hf.get())}) {
        // Each row's rectangle has to lie wholly inside the viewport.
        QListWidget* l = list(panel);
        for (int row = 0; row < l->count(); ++row)
            EXPECT_TRUE(l->viewport()->rect().contains(l->visualItemRect(l->item(row))))
                << "gate type row " << row << " needs scrolling";
    }
    EXPECT_EQ(window->doc->TDLFDone, 0) << "opening changes no flag";
    EXPECT_EQ(window->doc->TDCSDDone, 0);
}

TEST_F(WaterfallPanels, ChoicesWaitForUpdateWhichRecomputes)
{
    auto lf = open<TDLFForm>();
    slider(lf.get(), "GateTime")->setValue(20);
    slider(lf.get(), "TimeSpanSlider")->setValue(50);
    QListWidget* l = list(lf.get());
    // Emitting the signal acts as a click on row 0, which the test expects to select gate type 2.
    emit l->itemClicked(l->item(0)); // "Hanning"
    lf->repaint();
    // Flushes the repaint and any queued events before reading the panel back.
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(lf->gateTime(), 200.0f);
    EXPECT_EQ(text(lf.get(), "GateTimeText"), QStringLiteral(" 200"));
    EXPECT_FLOAT_EQ(lf->timeSpan(), 500.0f);
    EXPECT_EQ(lf->gateType(), 2);
    // The panel's getters already hold the new values, while the document still holds the old
    // ones.
    EXPECT_FLOAT_EQ(window->doc->LFTDGateTime, 90.0f) << "nothing reaches the window before Update";
    EXPECT_EQ(window->doc->LFTDGateType, 1);

    // Update writes all three settings, recomputes, sets the flag and asks the window to load its
    // graphics once.
    click(lf.get(), "UpDateBut");
    EXPECT_FLOAT_EQ(window->doc->LFTDGateTime, 200.0f);
    EXPECT_EQ(window->doc->LFTDGateType, 2);
    EXPECT_FLOAT_EQ(window->doc->LFTDTimeSpan, 500.0f);
    EXPECT_EQ(window->doc->TDLFDone, 1);
    EXPECT_EQ(window->doc->LFTDCurves[0].CurveCount, 35);
    EXPECT_EQ(window->doc->LFTDCurves[0].GateWindow, "Hanning");
    EXPECT_EQ(window->loadGraphics, 1);
    EXPECT_TRUE(lf->isVisible()) << "the panel stays open";

    // Update with nothing changed still recomputes.
    window->doc->saved = -1;
    click(lf.get(), "UpDateBut");
    EXPECT_EQ(window->doc->saved, 0);
    EXPECT_EQ(window->loadGraphics, 2);

    // The high-frequency panel: gate slider at 2 gives 0.2 ms.
    auto hf = open<TDCSDForm>();
    // Position 2 on the high-frequency gate slider is 0.2 ms.
    slider(hf.get(), "GateTime")->setValue(2);
    click(hf.get(), "UpDateBut");
    EXPECT_FLOAT_EQ(window->doc->CSDTDGateTime, 0.2f);
    EXPECT_EQ(window->doc->CSDTDCurves[0].CurveCount, 35);
    EXPECT_EQ(window->doc->TDCSDDone, 1);
}

TEST_F(WaterfallPanels, CloseAndHelpMarkTheWaterfallDone)
{
    RecordingHelp help;
    auto lf = open<TDLFForm>();
    // Close hides the panel and marks the waterfall done without computing, then returns focus to
    // the picture.
    click(lf.get(), "Close");
    EXPECT_FALSE(lf->isVisible());
    EXPECT_EQ(window->doc->TDLFDone, 1);
    EXPECT_EQ(window->doc->LFTDCurves[0].CurveCount, 0) << "nothing computed";
    EXPECT_EQ(window->focus, 1);
    EXPECT_EQ(window->loadGraphics, 0);
    // With the set still empty, the view command opens the panel again despite the flag; this
    // matches the ClosedWithoutUpdate row.
    EXPECT_TRUE(Analysis::WaterfallViewCommand(*window->doc, 12)) << "choosing the view opens the panel again";

    auto hf = open<TDCSDForm>();
    click(hf.get(), "Help");
    EXPECT_EQ(window->doc->TDCSDDone, 1);
    // Help marks the waterfall done as well, and asks for help context 1000.
    EXPECT_EQ(help.contexts, std::vector<std::int32_t>{1000});
    click(hf.get(), "Close");
    EXPECT_FALSE(hf->isVisible());
}

struct OffGridCase {
    const char* name;
    float lfGate, lfSpan, hfGate, hfSpan;
    int lfGatePos, lfSpanPos, hfGatePos, hfSpanPos;
    const char* lfGateText;
    const char* hfSpanText;
};

// Combines the panel fixture with a parameter, so every row gets a fresh window and document.
class WaterfallPanelsOffGrid : public WaterfallPanels, public ::testing::WithParamInterface<OffGridCase> {};

TEST_P(WaterfallPanelsOffGrid, StoredValuesOpenAtTheNearestPosition)
{
    const OffGridCase& c = GetParam();
    MeasurementDocument& doc = *window->doc;
    doc.LFTDGateTime = c.lfGate;
    doc.LFTDTimeSpan = c.lfSpan;
    doc.CSDTDGateTime = c.hfGate;
    doc.CSDTDTimeSpan = c.hfSpan;
    auto lf = open<TDLFForm>();
    EXPECT_EQ(slider(lf.get(), "GateTime")->value(), c.lfGatePos);
    EXPECT_EQ(slider(lf.get(), "TimeSpanSlider")->value(), c.lfSpanPos);
    EXPECT_EQ(text(lf.get(), "GateTimeText"), QLatin1String(c.lfGateText));
    // Update would write the slider's position times 10, not the stored 95.
    EXPECT_FLOAT_EQ(lf->gateTime(), c.lfGatePos * 10.0f) << "Update writes what the panel shows";
    auto hf = open<TDCSDForm>();
    EXPECT_EQ(slider(hf.get(), "GateTime")->value(), c.hfGatePos);
    EXPECT_EQ(slider(hf.get(), "TimeSpanSlider")->value(), c.hfSpanPos);
    EXPECT_EQ(text(hf.get(), "TimeSpan"), QLatin1String(c.hfSpanText));
}

// Stored values go to the nearest slider position: 95 → 10 and 0.75 → 8, with halves rounding up.
// Out-of-range values are clamped: the low-frequency gate to 1 to 20, the high-frequency gate to 2
// to 50, and both spans to 1 to 100.
INSTANTIATE_TEST_SUITE_P(
    Table, WaterfallPanelsOffGrid,
    ::testing::Values(OffGridCase{"OffGrid", 95.0f, 304.0f, 0.75f, 1.54f, 10, 30, 8, 15, " 100", " 1.5"},
                      OffGridCase{"BelowRange", 5.0f, 0.0f, 0.05f, 0.01f, 1, 1, 2, 1, " 10", " .1"},
                      OffGridCase{"AboveRange", 500.0f, 5000.0f, 9.0f, 25.0f, 20, 100, 50, 100, " 200", " 10"}),
    [](const ::testing::TestParamInfo<OffGridCase>& info) { return std::string(info.param.name); });

TEST_F(WaterfallPanels, SequentialRefusalOnUpdateKeepsThePanelOpen)
{
    RecordingMessages messages;
    window->doc->SequentialTrue = 1;
    auto lf = open<TDLFForm>();
    slider(lf.get(), "GateTime")->setValue(20);
    // Position 100 is a 1000 ms span, which together with the 200 ms gate is more than the test
    // expects a sequential window to allow.
    slider(lf.get(), "TimeSpanSlider")->setValue(100);
    click(lf.get(), "UpDateBut");
    ASSERT_EQ(messages.shown().size(), 1u);
    EXPECT_EQ(messages.shown()[0].title, QStringLiteral("ZYL5.xxx"));
    EXPECT_EQ(window->doc->LFTDCurves[0].CurveCount, 0);
    // The refusal still sets the flag, computes no slices, and leaves the panel open.
    EXPECT_EQ(window->doc->TDLFDone, 1);
    EXPECT_TRUE(lf->isVisible());
}

} // namespace
