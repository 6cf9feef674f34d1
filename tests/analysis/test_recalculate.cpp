// The recalculations of every view on synthetic measurements: what the
// sets hold (titles, point counts, gate times, gate-window names), the
// numbers an acoustician reads off them (RT/60, the reflection's delay,
// flat fractional-octave curves of a Dirac), the guards against values
// from files, and a measurement file that recomputes to the same curves.

#include "analysis/Recalculate.h"
#include "analysis/Sequential.h"
#include "analysis/Waterfall.h"
#include "analysis/WorkArrays.h"
#include "document/CurveSets.h"
#include "document/Messages.h"
#include "document/Module1State.h"
#include "document/Numbers.h"
#include "platform/dovrin/Dovrin.h"

#include "SyntheticMeasurement.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <complex>
#include <span>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace AnalysisTest;

namespace {

std::vector<std::string> titles(std::span<const CurveRecord> set)
{
    std::vector<std::string> t;
    for (int i = 1; i <= set[0].CurveCount; ++i)
        t.push_back(set[static_cast<std::size_t>(i)].Title);
    return t;
}

// Every point of every curve in the set is a finite number.
bool allFinite(std::span<const CurveRecord> set)
{
    for (int i = 1; i <= set[0].CurveCount; ++i) {
        const CurveRecord& r = set[static_cast<std::size_t>(i)];
        for (int j = 0; j < r.PointCount; ++j)
            if (!std::isfinite(r.Level[static_cast<std::size_t>(j)]) ||
                !std::isfinite(r.X[static_cast<std::size_t>(j)]))
                return false;
    }
    return true;
}

void recalculateAll(MeasurementDocument& doc, Analysis::WorkArrays& work)
{
    Analysis::RecalculateImpulse(doc, work);
    Analysis::RecalculateLinearFrequency(doc, work);
    Analysis::RecalculateLF(doc, work);
    Analysis::RecalculateCSD(doc, work);
    Analysis::RecalculatePhase(doc, work);
    Analysis::RecalcLog(doc, work);
    Analysis::RecalculateETC(doc, work);
    if (doc.FormDownSampleFactor == 1)
        Analysis::RecalculateRT(doc, work);
}

void recalculateAll(MeasurementDocument& doc)
{
    recalculateAll(doc, Analysis::InterfaceWork());
}

struct SetView {
    const char* name;
    std::span<const CurveRecord> (*of)(const MeasurementDocument&);
};

const SetView kAllSets[] = {
    {"impulse", [](const MeasurementDocument& d) { return d.ImpulseCurves.span(); }},
    {"linear", [](const MeasurementDocument& d) { return d.LinearCurves.span(); }},
    {"low frequency", [](const MeasurementDocument& d) { return d.LFCurves.span(); }},
    {"decay", [](const MeasurementDocument& d) { return d.CSDCurves.span(); }},
    {"phase", [](const MeasurementDocument& d) { return d.PhaseCurves.span(); }},
    {"fractional octave", [](const MeasurementDocument& d) { return d.LogCurves.span(); }},
    {"energy-time", [](const MeasurementDocument& d) { return d.ETCCurves.span(); }},
    {"reverberation", [](const MeasurementDocument& d) { return d.RTCurves.span(); }},
};

// ---------------------------------------------------------------------------
// One two-channel room measurement with every view recomputed, shared by the
// tests that only read its sets.

class RoomMeasurement : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Synthetic s;
        MeasurementConfig c = defaultConfig(s);
        c.OneHalf = c.OneThird = c.OneForth = c.OneSixth = c.OneEight = c.OneTenth = c.OneTwelfth = 1;
        c.ETCFull = c.ETCOne = c.ETCTwo = c.ETCThree = c.ETCFour = c.ETCFive = 1;
        c.PsycOnOff = 1;
        c.LowFreqSliceNum = 3;
        doc = makeDocument(s, &c).release();
        Zyl::RecordingMessages quiet;
        recalculateAll(*doc);
    }
    static void TearDownTestSuite()
    {
        delete doc;
        doc = nullptr;
    }
    static MeasurementDocument* doc;
};
MeasurementDocument* RoomMeasurement::doc = nullptr;

struct SetExpectation {
    const char* view;
    std::span<const CurveRecord> (*of)(const MeasurementDocument&);
    std::vector<std::string> titles;
    int points;
    float gateMs;
    const char* gateWindow;
};

TEST_F(RoomMeasurement, EverySetHoldsItsCurvesInTheirOrder)
{
    // Default settings: impulse 10 ms, linear 5, decay 3 ms x 6 slices of
    // 1 ms, low frequency 100 ms x 3 of 80 ms, log 20 ms, phase 5 ms, all
    // Blackman-Harris; psycho gate 5 ms.
    const SetExpectation table[] = {
        {"impulse",
         kAllSets[0].of,
         {"GateCurve", "SoundCard", "System + SoundCard", "System"},
         1000,
         10.0f,
         "Blackman-Harris"},
        {"linear", kAllSets[1].of, {"System", "Ch 2. Ref "}, 1000, 5.0f, "Blackman-Harris"},
        {"low frequency", kAllSets[2].of, {"t= 0 ms.", "t= 80 ms.", "t= 160 ms."}, -1, 100.0f, "Blackman-Harris"},
        {"decay",
         kAllSets[3].of,
         {"t= 0 ms.", "t= 1 ms.", "t= 2 ms.", "t= 3 ms.", "t= 4 ms.", "t= 5 ms."},
         1000,
         3.0f,
         "Blackman-Harris"},
        {"phase", kAllSets[4].of, {"Phase Response", "Minimum Phase"}, -1, 5.0f, "Blackman-Harris"},
        {"fractional octave",
         kAllSets[5].of,
         {"PsychoAcoustic", "1/2 Oct SPL", "1/3 Oct SPL", "1/4 Oct SPL", "1/6 Oct SPL", "1/8 Oct SPL", "1/10 Oct SPL",
          "1/12 Oct SPL"},
         -1,
         20.0f,
         "Blackman-Harris"},
        {"energy-time",
         kAllSets[6].of,
         {"Full Range", "500 - 1000 Hz", "1000 - 2000 Hz", "2000 - 4000 Hz", "4000 - 8000 Hz", "Schroeder Integration"},
         1000,
         1.0f,
         "N/A"},
        {"reverberation", kAllSets[7].of, {"RT / 60: 50 ms to 200 ms"}, 31, 1.0f, "N/A"},
    };
    for (const SetExpectation& e : table) {
        SCOPED_TRACE(e.view);
        const auto set = e.of(*doc);
        EXPECT_EQ(titles(set), e.titles);
        EXPECT_EQ(set[0].GateWindow, e.gateWindow);
        EXPECT_FLOAT_EQ(set[0].GateTime, e.gateMs);
        if (e.points > 0) {
            for (int i = 1; i <= set[0].CurveCount; ++i)
                EXPECT_EQ(set[static_cast<std::size_t>(i)].PointCount, e.points) << "curve " << i;
        }
        EXPECT_TRUE(allFinite(set));
    }
    // Views blanked above their band limit keep the points up to it.
    EXPECT_GT(doc->LFCurves[1].PointCount, 100);
    EXPECT_GT(doc->PhaseCurves[1].PointCount, 100);
    // Blanking above Fs / 2 cuts the 500 points to the index of the last
    // one below it; the header follows.
    EXPECT_EQ(doc->LogCurves[2].PointCount, 499);
    EXPECT_EQ(doc->LogCurves[0].PointCount, 499);
    EXPECT_EQ(doc->ViewRecords[2].Title, "Fractional Oct Response");
    // The psycho-acoustic curve carries its own gate, the header the last one.
    EXPECT_FLOAT_EQ(doc->LogCurves[1].GateTime, 5.0f);
    EXPECT_EQ(doc->saved, 0);
}

TEST_F(RoomMeasurement, ImpulseViewStartsTwoMillisecondsBeforeThePeak)
{
    const CurveRecord& system = doc->ImpulseCurves[3];
    // Point 96 is the peak (2 ms at 48 kHz), drawn at 0 ms at 99.9.
    EXPECT_NEAR(system.X[96], 0.0f, 1e-4f);
    EXPECT_NEAR(system.X[0], -2.0f, 1e-6f);
    EXPECT_NEAR(system.Level[96], 99.9f, 0.02f);
    EXPECT_FLOAT_EQ(system.Level[5], static_cast<float>(doc->SystemSamples[2309] * 0.00333));
    // The compensated impulse has its peak 100 at the same place.
    EXPECT_NEAR(doc->ImpulseCurves[4].Level[96], 100.0f, 0.5f);
}

TEST_F(RoomMeasurement, ReflectionDelayShowsInTheEnergyTimeCurve)
{
    const CurveRecord& etc = doc->ETCCurves[1];
    int direct = 0;
    for (int i = 1; i < etc.PointCount; ++i)
        if (etc.Level[static_cast<std::size_t>(i)] > etc.Level[static_cast<std::size_t>(direct)])
            direct = i;
    EXPECT_NEAR(etc.X[static_cast<std::size_t>(direct)], 0.0f, 0.1f);
    // The strongest point between 3 and 7 ms is the reflection, 5 ms later
    // and 6 dB down.
    int best = -1;
    for (int i = 0; i < etc.PointCount; ++i) {
        const float x = etc.X[static_cast<std::size_t>(i)];
        if (x > 3.0f && x < 7.0f &&
            (best < 0 || etc.Level[static_cast<std::size_t>(i)] > etc.Level[static_cast<std::size_t>(best)]))
            best = i;
    }
    ASSERT_GE(best, 0);
    EXPECT_NEAR(etc.X[static_cast<std::size_t>(best)], 5.0f, 0.1f);
    EXPECT_NEAR(etc.Level[static_cast<std::size_t>(best)] - etc.Level[static_cast<std::size_t>(direct)], -6.02f, 1.0f);
}

TEST_F(RoomMeasurement, LinearSystemCurveIsFlatOnceTheReferenceIsSubtracted)
{
    // The system's direct sound equals the reference; what remains is the
    // reflection's comb and the tail gated off by 5 ms: within a few dB of
    // 100 dB everywhere the gate resolves.
    const CurveRecord& system = doc->LinearCurves[1];
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < system.PointCount; ++i) {
        const float x = system.X[static_cast<std::size_t>(i)];
        if (x > 400.0f && x < 20000.0f) {
            lo = std::min(lo, system.Level[static_cast<std::size_t>(i)]);
            hi = std::max(hi, system.Level[static_cast<std::size_t>(i)]);
        }
    }
    EXPECT_LE(hi, 100.0f + 1e-3f);
    EXPECT_GT(lo, 80.0f);
}

// ---------------------------------------------------------------------------
// Reverberation time of the synthetic room, per third-octave band.

TEST(Reverberation, RT60WithinThreePercentOfTheRoomsFrom250HzTo8kHz)
{
    // A single decay of T = 0.5 s scatters by several per cent in the narrow
    // low bands whatever the estimator (the band's few degrees of freedom);
    // the mean over eight tails and a fit over 20..400 ms (some 45 dB of
    // decay) leaves the estimator's own bias, which must be under 3 %.
    constexpr double kRt = 0.5;
    constexpr int kRealisations = 8;
    std::vector<double> sum(31, 0.0);
    std::vector<float> centres(31, 0.0f);
    for (int n = 0; n < kRealisations; ++n) {
        Synthetic s;
        s.rtSeconds = kRt;
        s.seed = 100u + static_cast<unsigned>(n);
        auto doc = makeDocument(s);
        doc->RTControlMode = 3;
        doc->FormConfig.RTStart = 20;
        doc->FormConfig.RTFinish = 400;
        Analysis::RecalculateRT(*doc);
        ASSERT_EQ(doc->RTCurves[0].CurveCount, 1);
        const CurveRecord& rt = doc->RTCurves[1];
        ASSERT_EQ(rt.PointCount, 31);
        for (int b = 0; b < 31; ++b) {
            sum[static_cast<std::size_t>(b)] += rt.Level[static_cast<std::size_t>(b)];
            centres[static_cast<std::size_t>(b)] = rt.X[static_cast<std::size_t>(b)];
        }
    }
    int checked = 0;
    for (int b = 0; b < 31; ++b) {
        const float f = centres[static_cast<std::size_t>(b)];
        if (f < 250.0f || f > 8000.0f)
            continue;
        ++checked;
        EXPECT_NEAR(sum[static_cast<std::size_t>(b)] / kRealisations, kRt * 1000.0, kRt * 1000.0 * 0.03)
            << "band " << f << " Hz";
    }
    EXPECT_EQ(checked, 16); // 250 Hz .. 8 kHz
}

// The titles of the five modes, and a mode the view does not know.
TEST(Reverberation, ModesGiveTheirTitlesAndRounding)
{
    Synthetic s;
    s.lastSample = 40000; // a short tail keeps this quick
    auto doc = makeDocument(s);
    doc->FormConfig.RTStart = 50;
    doc->FormConfig.RTFinish = 200;
    doc->DefinitionTime = 50;
    doc->ClarityTime = 80;
    struct Case {
        int mode;
        std::string title;
    };
    const Case cases[] = {{1, "Clarity:  80 ms "},
                          {2, "Definition:  50 ms"},
                          {3, "RT / 60: 50 ms to 200 ms"},
                          {4, "RT / 30: 50 ms to 200 ms"},
                          {5, "RT / 20: 50 ms to 200 ms"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        doc->RTControlMode = c.mode;
        doc->GraphShown = 1;
        Analysis::RecalculateRT(*doc);
        EXPECT_EQ(titles(doc->RTCurves), std::vector<std::string>{c.title});
        EXPECT_EQ(doc->GraphShown, 5);
        const CurveRecord& r = doc->RTCurves[1];
        EXPECT_EQ(r.PointCount, 31);
        for (int b = 0; b < 31; ++b) {
            const float x = r.X[static_cast<std::size_t>(b)], y = r.Level[static_cast<std::size_t>(b)];
            EXPECT_EQ(x, std::trunc(x));
            const float step = c.mode <= 2 ? 10.0f : 1.0f;
            EXPECT_NEAR(y * step, std::round(y * step), 1e-3f);
        }
    }
    doc->RTControlMode = 0;
    doc->GraphShown = 2;
    doc->saved = -1;
    Analysis::RecalculateRT(*doc);
    EXPECT_EQ(doc->RTCurves[0].CurveCount, 0);
    EXPECT_EQ(doc->GraphShown, 2);
    EXPECT_EQ(doc->saved, 0);
}

TEST(Reverberation, OutOfRangeTimesAreClampedOrReported)
{
    Synthetic s;
    s.lastSample = 40000;
    auto doc = makeDocument(s);
    Zyl::RecordingMessages messages;
    struct Case {
        int mode;
        int time;
        std::string title;
    };
    const Case cases[] = {{1, 0, "Clarity:  1 ms "},
                          {1, 101, "Clarity:  100 ms "},
                          {2, 0, "Definition:  1 ms"},
                          {2, 101, "Definition:  100 ms"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        doc->RTControlMode = c.mode;
        doc->ClarityTime = doc->DefinitionTime = c.time;
        Analysis::RecalculateRT(*doc);
        EXPECT_EQ(titles(doc->RTCurves), std::vector<std::string>{c.title});
        EXPECT_TRUE(allFinite(doc->RTCurves));
        EXPECT_EQ(doc->ClarityTime, c.time); // the setting itself is kept
    }
    EXPECT_TRUE(messages.shown().empty());

    doc->RTControlMode = 3;
    for (const auto& [start, finish] : {std::pair{100, 60}, std::pair{80, 80}}) {
        messages.clear();
        doc->FormConfig.RTStart = start;
        doc->FormConfig.RTFinish = finish;
        Analysis::RecalculateRT(*doc);
        ASSERT_EQ(messages.texts().size(), 1);
        EXPECT_EQ(messages.texts()[0], QString::fromLatin1(Analysis::RTStartAfterFinishMessage));
        ASSERT_EQ(doc->RTCurves[0].CurveCount, 1);
        EXPECT_TRUE(allFinite(doc->RTCurves));
    }
}

TEST(Reverberation, LimitsAndTitlesFollowTheMode)
{
    MeasurementDocument doc;
    int loads = 0;
    Analysis::AnalysisHooks hooks;
    hooks.loadGraphics = [&] { ++loads; };
    struct Case {
        int mode, lowerY, upperY;
        const char* caption;
        const char* title;
    };
    const Case cases[] = {{1, -40, 40, "Clarity (dB)", "Clarity"},
                          {2, 0, 100, "Definition (%)", "Definition"},
                          {3, 0, 3000, "RT60 (ms)", "Reverberation Time"},
                          {4, 0, 1500, "RT30 (ms)", "Reverberation Time"},
                          {5, 0, 1000, "RT20 (ms)", "Reverberation Time"}};
    for (const Case& c : cases) {
        doc.RTControlMode = c.mode;
        Analysis::ReSetRTLimitsAndTitles(doc, hooks);
        const ViewRecord& v = doc.ViewRecords[4];
        EXPECT_EQ(v.LowerX, 20);
        EXPECT_EQ(v.UpperX, 20000);
        EXPECT_EQ(v.LowerY, c.lowerY);
        EXPECT_EQ(v.UpperY, c.upperY);
        EXPECT_EQ(v.YCaption, c.caption);
        EXPECT_EQ(v.Title, c.title);
    }
    const ViewRecord before = doc.ViewRecords[4];
    doc.RTControlMode = 6;
    Analysis::ReSetRTLimitsAndTitles(doc, hooks);
    EXPECT_EQ(doc.ViewRecords[4].UpperY, before.UpperY);
    EXPECT_EQ(loads, 6);
}

// ---------------------------------------------------------------------------
// Fractional-octave curves of a Dirac: flat from each fraction's lower
// limit to 20 kHz.

TEST(FractionalOctave, DiracIsFlatFromEachLowerLimitTo20kHz)
{
    Synthetic s;
    s.room = false;
    s.twoChannel = false; // the fraction curves are then not referenced
    MeasurementConfig c = defaultConfig(s);
    c.OneHalf = c.OneThird = c.OneForth = c.OneSixth = c.OneEight = c.OneTenth = c.OneTwelfth = 1;
    auto doc = makeDocument(s, &c);
    Analysis::RecalcLog(*doc);
    ASSERT_EQ(doc->LogCurves[0].CurveCount, 7);
    const float fractions[] = {0.5f, 1.0f / 3, 0.25f, 0.1666666f, 0.125f, 0.1f, 1.0f / 12};
    for (int k = 1; k <= 7; ++k) {
        const CurveRecord& r = doc->LogCurves[static_cast<std::size_t>(k)];
        SCOPED_TRACE(r.Title);
        const float lower = Analysis::FractionLowerLimit(fractions[k - 1], c.LogGateTime);
        int inside = 0;
        for (int i = 0; i < r.PointCount; ++i) {
            const float x = r.X[static_cast<std::size_t>(i)];
            if (x <= lower) {
                EXPECT_LT(r.Level[static_cast<std::size_t>(i)], -500.0f) << x; // -700 before normalising
            } else if (x <= 20000.0f) {
                ++inside;
                EXPECT_NEAR(r.Level[static_cast<std::size_t>(i)], 100.0f, 0.2f) << x << " Hz";
            }
        }
        EXPECT_GT(inside, 100);
    }
}

TEST(FractionalOctave, LowerLimitsOfA20msGate)
{
    const std::pair<float, float> expected[] = {{0.5f, 120.71f},       {1.0f / 3, 192.37f}, {0.25f, 264.26f},
                                                {0.1666666f, 408.29f}, {0.125f, 552.44f},   {0.1f, 696.64f},
                                                {1.0f / 12, 840.86f}};
    for (const auto& [f, l] : expected) {
        EXPECT_NEAR(Analysis::FractionLowerLimit(f, 20), l, 0.01f);
        EXPECT_NEAR(Analysis::FractionLowerLimit(f, 100), l / 5, 0.01f);
    }
}

TEST(FractionalOctave, NoticesOfShortGatesAndAveragedFiles)
{
    Synthetic s;
    s.dsf = 64;
    s.room = false;
    MeasurementConfig c = defaultConfig(s);
    c.LogGateTime = 20;
    c.OneHalf = c.OneThird = 1;
    auto doc = makeDocument(s, &c);
    Zyl::RecordingMessages messages;
    Analysis::RecalcLog(*doc);
    EXPECT_EQ(messages.texts(),
              QStringList{"The gate time is too low for 1/3 octave measurements below upper frequency limit of graph"});
    EXPECT_EQ(doc->LogCurves[0].CurveCount, 2);

    // A full-range averaged window: no gate notice, one averaged-file notice,
    // only the fraction curves.
    Synthetic full;
    full.room = false;
    MeasurementConfig a = defaultConfig(full);
    a.FileAverage = 1;
    a.PsycOnOff = 1;
    a.LogGateTime = 5;
    a.OneHalf = a.OneThird = 1;
    auto avg = makeDocument(full, &a);
    messages.clear();
    Analysis::RecalcLog(*avg);
    EXPECT_EQ(messages.texts(), QStringList{"PsychoAcoustic Response cannot be found from averaged files."});
    EXPECT_EQ(titles(avg->LogCurves), (std::vector<std::string>{"1/2 Oct SPL", "1/3 Oct SPL"}));

    // Nothing enabled: an empty set, still shown.
    a.OneHalf = a.OneThird = 0;
    a.PsycOnOff = 0;
    avg->FormConfig = a;
    Analysis::RecalcLog(*avg);
    EXPECT_EQ(avg->LogCurves[0].CurveCount, 0);
    EXPECT_EQ(avg->GraphShown, 3);
}

// ---------------------------------------------------------------------------
// Values from files and unusual windows never reach outside an array or
// give a curve that is not finite.

TEST(Robustness, LongGatesHugeSliceCountsAndAveragedWindowsStayInside)
{
    Synthetic s;
    s.lastSample = 60000;
    MeasurementConfig c = defaultConfig(s);
    c.FileAverage = 1;          // every gate doubled
    c.LinearGateTime = 3000.0f; // far beyond the order-13 transform
    c.PhaseGateTime = 3000.0f;
    c.CSDGateTime = 4000.0f;
    c.CSDNumSlices = 40; // as a damaged file may hold
    c.CSDSliceSpacing = 100.0f;
    c.LowFreqGateTime = 3000.0f;
    c.LowFreqSliceNum = 20;
    c.LowFreqSliceSpacing = 500.0f;
    c.LogGateTime = 6000;
    c.OneThird = c.OneTwelfth = 1;
    auto doc = makeDocument(s, &c);
    recalculateAll(*doc);
    EXPECT_EQ(doc->LFCurves[0].CurveCount, 8);
    EXPECT_EQ(doc->CSDCurves[0].CurveCount, 8);
    // The spacing is held to the panel's largest, 160 ms: slice 8 is 7 x 160 ms on.
    EXPECT_EQ(doc->LFCurves[8].Title, "t= 1120 ms.");
    EXPECT_EQ(doc->CSDCurves[8].Title, "t= 21 ms.");
    for (const SetView& v : kAllSets) {
        SCOPED_TRACE(v.name);
        EXPECT_TRUE(allFinite(v.of(*doc)));
    }
    // An averaged window's impulse view is the compensated curve alone.
    EXPECT_EQ(titles(doc->ImpulseCurves), (std::vector<std::string>{"GateCurve", "System"}));
    // and its linear view subtracts the reference without showing it.
    EXPECT_EQ(titles(doc->LinearCurves), std::vector<std::string>{"System"});
}

TEST(Robustness, OneChannelLowFrequencyWindowWithItsReferenceOutOfReach)
{
    // The synthetic reference pulse lies at the full-rate index 2400, 3.2 s
    // into decimated data: outside every analysis window.
    Synthetic s;
    s.dsf = 64;
    s.twoChannel = false;
    MeasurementConfig c = defaultConfig(s);
    c.PsycOnOff = 1;
    c.LogGateTime = 100;
    c.OneThird = 1;
    auto doc = makeDocument(s, &c);
    ASSERT_EQ(doc->ReferenceSamples[2400], 30000);
    Zyl::RecordingMessages quiet;
    recalculateAll(*doc);
    for (const SetView& v : kAllSets) {
        SCOPED_TRACE(v.name);
        EXPECT_TRUE(allFinite(v.of(*doc)));
    }
    // The silent reference subtracts nothing: the psycho-acoustic curve is
    // the system's own response, on the scale of the fraction curve.
    ASSERT_EQ(titles(doc->LogCurves), (std::vector<std::string>{"PsychoAcoustic", "1/3 Oct SPL"}));
    float psychoMax = -1e9f;
    for (int i = 0; i < doc->LogCurves[1].PointCount; ++i)
        psychoMax = std::max(psychoMax, doc->LogCurves[1].Level[static_cast<std::size_t>(i)]);
    float fractionMax = -1e9f;
    for (int i = 0; i < doc->LogCurves[2].PointCount; ++i)
        fractionMax = std::max(fractionMax, doc->LogCurves[2].Level[static_cast<std::size_t>(i)]);
    EXPECT_GT(psychoMax, 60.0f);
    EXPECT_LE(psychoMax, 100.0f + 1e-3f);
    EXPECT_GT(fractionMax, 60.0f);
    EXPECT_EQ(titles(doc->PhaseCurves), std::vector<std::string>{"Minimum Phase"});
    EXPECT_EQ(titles(doc->ImpulseCurves), (std::vector<std::string>{"GateCurve", "System - Low Frequency Impulse"}));
    EXPECT_EQ(titles(doc->ETCCurves), std::vector<std::string>{"0 - 200 Hz ETC"});
}

TEST(Robustness, NonFiniteLibraryOutputBecomesTheFloor)
{
    CurveSet<3> set;
    Module1::CurveBuffer.PointCount = 3;
    Module1::CurveBuffer.Level[0] = std::numeric_limits<float>::quiet_NaN();
    Module1::CurveBuffer.Level[1] = -std::numeric_limits<float>::infinity();
    Module1::CurveBuffer.Level[2] = 7.0f;
    Module1::CurveBuffer.X[0] = std::numeric_limits<float>::infinity();
    Analysis::AddComputedCurve(set, "c", "");
    EXPECT_EQ(set[1].Level[0], -300.0f);
    EXPECT_EQ(set[1].Level[1], -300.0f);
    EXPECT_EQ(set[1].Level[2], 7.0f);
    EXPECT_EQ(set[1].X[0], 0.0f);
}

// ---------------------------------------------------------------------------
// Channel modes and post-processing.

TEST(Impulse, TitlesByChannelModeAndTheSamplesShown)
{
    struct Case {
        const char* name;
        int fs, twoChannel, fromCD, average, firstSample;
        std::vector<std::string> titles;
    };
    const Case cases[] = {
        {"one channel", 48000, 0, 0, 0, 2304, {"GateCurve", "System + SoundCard"}},
        {"two channel 44.1k", 44100, 1, 0, 0, 2117, {"GateCurve", "SoundCard", "System + SoundCard", "System"}},
        {"test CD", 48000, 1, 1, 0, 2304, {"GateCurve", "System", "System"}},
        {"averaged", 48000, 1, 0, 1, 2304, {"GateCurve", "System"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Synthetic s;
        s.fs = c.fs;
        s.room = false;
        MeasurementConfig config = defaultConfig(s);
        config.TwoChannel = c.twoChannel;
        config.FromCD = c.fromCD;
        config.FileAverage = c.average;
        config.ImpulseGateType = 9; // no name
        auto doc = makeDocument(s, &config);
        doc->SystemSamples[static_cast<std::size_t>(c.firstSample)] = 1000;
        doc->SystemSamples[static_cast<std::size_t>(c.firstSample + 999)] = -1000;
        int busy = 0;
        Analysis::AnalysisHooks hooks;
        hooks.busyPointer = [&](bool on) { busy += on ? 1 : -1; };
        Analysis::RecalculateImpulse(*doc, Analysis::InterfaceWork(), hooks);
        EXPECT_EQ(busy, 0);
        EXPECT_EQ(titles(doc->ImpulseCurves), c.titles);
        EXPECT_EQ(doc->ImpulseCurves[0].GateWindow, "");
        EXPECT_EQ(doc->GraphShown, 1);
        if (c.average == 0) {
            const CurveRecord& raw = doc->ImpulseCurves[c.twoChannel == 1 && c.fromCD == 0 ? 3 : 2];
            EXPECT_FLOAT_EQ(raw.Level[0], 3.33f);
            EXPECT_FLOAT_EQ(raw.Level[999], -3.33f);
        }
    }
}

TEST(Linear, SplOffsetPutsTheBandAverageOnTheCalibratedLevel)
{
    Synthetic s;
    auto doc = makeDocument(s);
    doc->FormSPLCalibrated = 1;
    doc->FormRefAverageSPL = 84.0f;
    Analysis::RecalculateLinearFrequency(*doc);
    const CurveRecord& r = doc->LinearCurves[1];
    double sum = 0;
    int n = 0;
    for (int i = 0; i < doc->LinearCurves[0].PointCount; ++i) {
        if (r.X[static_cast<std::size_t>(i)] > 1000.0f && r.X[static_cast<std::size_t>(i)] < 10000.0f) {
            sum += std::exp(r.Level[static_cast<std::size_t>(i)] / 10.0);
            ++n;
        }
    }
    ASSERT_GT(n, 0);
    EXPECT_NEAR(10.0 * std::log(sum / n), 84.0, 0.01);
}

TEST(LowFrequency, SplTargetsByTestSignal)
{
    struct Case {
        int dsf, distribution;
        bool offset;
        float target;
    };
    const Case cases[] = {{1, 1, true, 81.0f}, {1, 0, true, 87.0f}, {1, 2, false, 0.0f}, {64, 0, true, 70.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distribution + 10 * c.dsf);
        Synthetic s;
        s.dsf = c.dsf;
        s.room = false;
        MeasurementConfig config = defaultConfig(s);
        config.TestSignalDistribution = c.distribution;
        auto doc = makeDocument(s, &config);
        doc->FormSPLCalibrated = 1;
        doc->FormRefLowAverageSPL = 70.0f;
        Analysis::RecalculateLF(*doc);
        const CurveRecord& r = doc->LFCurves[1];
        double sum = 0;
        int n = 0;
        for (int i = 0; i < doc->LFCurves[0].PointCount; ++i) {
            if (r.X[static_cast<std::size_t>(i)] > 100.0f && r.X[static_cast<std::size_t>(i)] < 150.0f) {
                sum += std::exp(r.Level[static_cast<std::size_t>(i)] / 10.0);
                ++n;
            }
        }
        ASSERT_GT(n, 0);
        const double average = 10.0 * std::log(sum / n);
        if (c.offset)
            EXPECT_NEAR(average, c.target, 0.01);
        else
            EXPECT_NEAR(average, 100.0, 0.01); // normalised only
    }
}

TEST(Phase, ChannelModesAndADelayedSystem)
{
    Synthetic s;
    s.room = false;
    auto doc = makeDocument(s);
    doc->SystemSamples[2400] = 0;
    doc->SystemSamples[2405] = 30000; // 5 samples late
    doc->GraphShown = 6;
    Analysis::RecalculatePhase(*doc);
    EXPECT_EQ(titles(doc->PhaseCurves), (std::vector<std::string>{"Phase Response", "Minimum Phase"}));
    EXPECT_EQ(doc->GraphShown, 6);
    const CurveRecord& p = doc->PhaseCurves[1];
    int checked = 0;
    for (int i = 1; i < p.PointCount; ++i) {
        const double f = p.X[static_cast<std::size_t>(i)];
        if (f > 4000.0)
            break;
        const double expected = -360.0 * f * 5.0 / 48000.0;
        EXPECT_NEAR(p.Level[static_cast<std::size_t>(i)], expected, 1.0) << f;
        ++checked;
    }
    EXPECT_GT(checked, 50);

    doc->FormConfig.TwoChannel = 0;
    Analysis::RecalculatePhase(*doc);
    EXPECT_EQ(titles(doc->PhaseCurves), std::vector<std::string>{"Minimum Phase"});
}

// Systems that are not minimum phase: the measured phase keeps what the
// magnitude cannot tell, the minimum phase is that of the magnitude alone.
// Both are compared with the closed forms at every grid point below 20 kHz,
// under a rectangular gate long enough to hold the whole response.
TEST(Phase, NonMinimumPhaseSystemsDifferFromTheirMinimumPhase)
{
    constexpr double kPi = 3.14159265358979323846;
    using Response = std::complex<double> (*)(double w); // w: radians per sample
    const struct {
        const char* name;
        std::vector<std::pair<int, double>> samples; // offset from the peak, value
        Response measured;
        Response minimum;
    } cases[] = {
        // First-order all-pass (a = 0.5): flat magnitude, so minimum phase 0;
        // its own phase falls from 0 to -180 degrees at Nyquist.
        {"all-pass",
         [] {
             std::vector<std::pair<int, double>> v{{0, -10000.0}};
             for (int n = 1; n < 20; ++n)
                 v.emplace_back(n, 15000.0 * std::pow(0.5, n - 1));
             return v;
         }(),
         [](double w) {
             const std::complex<double> z = std::polar(1.0, -w);
             return (-0.5 + z) / (1.0 - 0.5 * z);
         },
         [](double) { return std::complex<double>(1.0); }},
        // A direct sound and, 1 ms later, a reflection twice as strong: the
        // measured phase turns a full circle per 1 kHz, the minimum phase
        // (that of 2 + z^-48) stays within 30 degrees.
        {"strong reflection",
         {{0, 10000.0}, {48, 20000.0}},
         [](double w) { return 1.0 + 2.0 * std::polar(1.0, -48.0 * w); },
         [](double w) { return 2.0 + std::polar(1.0, -48.0 * w); }},
    };
    auto degreesApart = [](double a, double b) {
        const double d = std::fmod(std::abs(a - b), 360.0);
        return std::min(d, 360.0 - d);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Synthetic s;
        s.room = false;
        auto doc = makeDocument(s);
        const int peak = peakIndex(s);
        doc->SystemSamples[static_cast<std::size_t>(peak)] = 0;
        for (const auto& [offset, value] : c.samples)
            doc->SystemSamples[static_cast<std::size_t>(peak + offset)] =
                static_cast<std::int16_t>(Zyl::RoundHalfEven(value));
        doc->FormConfig.PhaseGateType = 6;
        doc->FormConfig.PhaseGateTime = 15.0f;
        Analysis::RecalculatePhase(*doc);
        ASSERT_EQ(titles(doc->PhaseCurves), (std::vector<std::string>{"Phase Response", "Minimum Phase"}));
        const CurveRecord& measured = doc->PhaseCurves[1];
        const CurveRecord& minimum = doc->PhaseCurves[2];
        int checked = 0;
        double largestDifference = 0.0;
        for (int i = 1; i < measured.PointCount && i < minimum.PointCount; ++i) {
            const double f = measured.X[static_cast<std::size_t>(i)];
            if (f > 20000.0)
                break;
            ASSERT_FLOAT_EQ(minimum.X[static_cast<std::size_t>(i)], static_cast<float>(f));
            const double w = 2.0 * kPi * f / s.fs;
            const double m = measured.Level[static_cast<std::size_t>(i)];
            const double mp = minimum.Level[static_cast<std::size_t>(i)];
            EXPECT_LT(degreesApart(m, std::arg(c.measured(w)) * 180.0 / kPi), 1.0) << f << " Hz";
            EXPECT_LT(degreesApart(mp, std::arg(c.minimum(w)) * 180.0 / kPi), 1.0) << f << " Hz";
            largestDifference = std::max(largestDifference, degreesApart(m, mp));
            ++checked;
        }
        EXPECT_GT(checked, 500);
        EXPECT_GT(largestDifference, 90.0) << "the two curves tell the system apart";
    }
}

TEST(EnergyTime, FlagsDecideTheCurves)
{
    Synthetic s;
    s.room = false;
    auto doc = makeDocument(s);
    doc->FormConfig.ETCFull = 0;
    Analysis::RecalculateETC(*doc);
    EXPECT_EQ(doc->ETCCurves[0].CurveCount, 0);
    EXPECT_EQ(doc->GraphShown, 6);
    doc->FormConfig.ETCOne = doc->FormConfig.ETCFour = 1;
    Analysis::RecalculateETC(*doc);
    EXPECT_EQ(titles(doc->ETCCurves), (std::vector<std::string>{"2000 - 4000 Hz", "Schroeder Integration"}));
}

// ---------------------------------------------------------------------------
// Orders, titles and names.

TEST(Names, TransformOrders)
{
    EXPECT_EQ(Analysis::LinearOrder(30.0f), 11);
    EXPECT_EQ(Analysis::LinearOrder(30.1f), 12);
    EXPECT_EQ(Analysis::LinearOrder(60.0f), 12);
    EXPECT_EQ(Analysis::LinearOrder(60.1f), 13);
    EXPECT_EQ(Analysis::LowFrequencyOrder(100.0f, 48000, 64), 10); // N = 188
    EXPECT_EQ(Analysis::LowFrequencyOrder(100.0f, 48000, 1), 15);  // N = 12000
    EXPECT_EQ(Analysis::LowFrequencyOrder(300.0f, 44100, 1), 16);  // N = 33075
    EXPECT_EQ(Analysis::LowFrequencyOrder(1500.0f, 48000, 1), 18);
    EXPECT_EQ(Analysis::LowFrequencyOrder(1000.0f, 48000, 64), 11); // N = 1875
    EXPECT_EQ(Analysis::LogOrder(200.0f, 48000, 1), 17);            // M = 19200
    EXPECT_EQ(Analysis::LogOrder(1.0f, 48000, 1), 16);
    EXPECT_EQ(Analysis::PhaseOrder(40.0f, 500.0f, 48000, 1), 12);
    EXPECT_EQ(Analysis::PhaseOrder(40.0f, 1000.0f, 48000, 64), 11);
    EXPECT_EQ(Analysis::SliceTitle(0.0f), "t= 0 ms.");
    EXPECT_EQ(Analysis::SliceTitle(160.0f), "t= 160 ms.");
    EXPECT_EQ(Analysis::SliceTitle(0.25f), "t= .25 ms.");
    EXPECT_EQ(Analysis::GateWindowName(5), "Blackman-Harris");
    EXPECT_EQ(Analysis::GateWindowName(2), "Hanning");
    EXPECT_EQ(Analysis::GateWindowName(0), "");
    EXPECT_EQ(Analysis::GateWindowName(7), "");
}

// ---------------------------------------------------------------------------
// Polarity and alignment.

TEST(Samples, ReversalAndAlignment)
{
    Synthetic s;
    s.room = false;
    auto doc = makeDocument(s);
    doc->SystemSamples[10] = -32768;
    doc->SystemSamples[11] = 123;
    const auto original = doc->SystemSamples;
    Module1::PolaritySign = 1;
    doc->saved = -1;
    Analysis::ReversePhase(*doc);
    EXPECT_EQ(Module1::PolaritySign, -1);
    EXPECT_EQ(doc->SystemSamples[2400], -30000);
    EXPECT_EQ(doc->SystemSamples[10], -32768);
    EXPECT_EQ(doc->saved, -1);
    Analysis::ReversePhase(*doc);
    EXPECT_EQ(doc->SystemSamples[11], 123);
    EXPECT_EQ(Module1::PolaritySign, 1);
    doc->SystemSamples[10] = original[10];

    doc->FormSampleDelay = 7;
    doc->SystemSamples[0] = 5;
    Analysis::AlignImpulse(*doc, 3);
    EXPECT_EQ(doc->FormSampleDelay, 10);
    EXPECT_EQ(doc->SystemSamples[0], 0);
    EXPECT_EQ(doc->SystemSamples[2], 0);
    EXPECT_EQ(doc->SystemSamples[3], 5);
    EXPECT_EQ(doc->SystemSamples[2403], 30000);
    doc->SystemSamples[262144] = 9;
    Analysis::AlignImpulse(*doc, -3);
    EXPECT_EQ(doc->FormSampleDelay, 7);
    EXPECT_EQ(doc->SystemSamples[0], 5);
    EXPECT_EQ(doc->SystemSamples[2400], 30000);
    EXPECT_EQ(doc->SystemSamples[262144], 9); // the last |n| keep their values

    // Shifts beyond the data stay inside it.
    Analysis::AlignImpulse(*doc, 300000);
    EXPECT_EQ(doc->SystemSamples[262144], 0);
    Analysis::AlignImpulse(*doc, -300000);

    // n = 0 moves nothing but still empties the other views.
    Analysis::RecalculateETC(*doc);
    Analysis::RecalculateImpulse(*doc);
    ASSERT_EQ(doc->ETCCurves[0].CurveCount, 1);
    Analysis::AlignImpulse(*doc, 0);
    EXPECT_EQ(doc->ETCCurves[0].CurveCount, 0);
    EXPECT_GT(doc->ImpulseCurves[0].CurveCount, 0);
}

// ---------------------------------------------------------------------------
// A measurement file keeps system samples 0..154350 and reference samples
// 0..22050; a measurement inside that recomputes to the same curves.

TEST(MeasurementFileRoundTrip, ReopenedMeasurementRecomputesTheSameCurves)
{
    Synthetic s;
    s.lastSample = 150000;
    MeasurementConfig c = defaultConfig(s);
    c.OneThird = c.OneSixth = 1;
    c.ETCFull = c.ETCOne = c.ETCThree = 1;
    c.PsycOnOff = 1;
    c.LowFreqSliceNum = 2;
    auto doc = makeDocument(s, &c);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("room.zyl"));
    Zyl::RecordingMessages quiet;
    recalculateAll(*doc);
    ASSERT_TRUE(Zyl::WriteMeasurementFile(*doc, path));

    MeasurementDocument reopened;
    ASSERT_TRUE(Zyl::ReadMeasurementFile(path, reopened).ok);
    EXPECT_EQ(reopened.SystemSamples, doc->SystemSamples);
    EXPECT_EQ(reopened.ReferenceSamples, doc->ReferenceSamples);
    recalculateAll(reopened);
    recalculateAll(*doc);
    for (const SetView& v : kAllSets) {
        SCOPED_TRACE(v.name);
        const auto a = v.of(*doc);
        const auto b = v.of(reopened);
        ASSERT_EQ(titles(a), titles(b));
        ASSERT_GT(a[0].CurveCount, 0);
        for (int i = 1; i <= a[0].CurveCount; ++i) {
            const CurveRecord& ra = a[static_cast<std::size_t>(i)];
            const CurveRecord& rb = b[static_cast<std::size_t>(i)];
            ASSERT_EQ(ra.PointCount, rb.PointCount);
            for (int j = 0; j < ra.PointCount; ++j) {
                ASSERT_NEAR(ra.X[static_cast<std::size_t>(j)], rb.X[static_cast<std::size_t>(j)], 1e-4f);
                ASSERT_NEAR(ra.Level[static_cast<std::size_t>(j)], rb.Level[static_cast<std::size_t>(j)], 1e-3f)
                    << ra.Title << " point " << j;
            }
        }
    }
}

// Every set of `a` holds the same curves as the same set of `b`, to the bit.
void expectSameSet(std::span<const CurveRecord> x, std::span<const CurveRecord> y)
{
    ASSERT_EQ(x[0].CurveCount, y[0].CurveCount);
    ASSERT_EQ(titles(x), titles(y));
    for (int i = 1; i <= x[0].CurveCount; ++i) {
        const CurveRecord& p = x[static_cast<std::size_t>(i)];
        const CurveRecord& q = y[static_cast<std::size_t>(i)];
        ASSERT_EQ(p.PointCount, q.PointCount) << "curve " << i;
        EXPECT_EQ(p.GateTime, q.GateTime) << "curve " << i;
        EXPECT_TRUE(std::equal(p.Level.begin(), p.Level.begin() + p.PointCount, q.Level.begin())) << "curve " << i;
        EXPECT_TRUE(std::equal(p.X.begin(), p.X.begin() + p.PointCount, q.X.begin())) << "curve " << i;
    }
}

void expectSameCurves(const MeasurementDocument& a, const MeasurementDocument& b)
{
    for (const SetView& v : kAllSets) {
        SCOPED_TRACE(v.name);
        expectSameSet(v.of(a), v.of(b));
    }
}

} // namespace

// The start-up warm-up shows nothing, and a measurement analysed after it
// reads the same, point for point, as one analysed before it.
TEST(WarmUp, ShowsNothingAndChangesNoLaterResult)
{
    Synthetic s;
    s.seed = 7;
    auto before = makeDocument(s);
    recalculateAll(*before);

    Zyl::RecordingMessages messages;
    Dovrin::WarmUp(48000);
    Dovrin::WarmUp(44100);
    Dovrin::WarmUp(0);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();

    auto after = makeDocument(s);
    recalculateAll(*after);
    expectSameCurves(*before, *after);
}

// The warm-up on a thread of its own, as the program runs it at start-up,
// while the interface thread analyses a measurement of another length than
// the warm-up's: the curves are those of a process that never warmed up,
// and the interface thread's work set is its own.
TEST(WarmUp, BesideTheInterfaceThreadChangesNoCurve)
{
    Synthetic s;
    s.seed = 8;
    s.lastSample = 154349; // a file's length
    auto before = makeDocument(s);
    Analysis::WorkArrays cold;
    recalculateAll(*before, cold);

    auto during = makeDocument(s);
    {
        const std::jthread warm([] { Dovrin::WarmUp(48000); });
        recalculateAll(*during);
    }
    expectSameCurves(*before, *during);
    auto after = makeDocument(s);
    recalculateAll(*after);
    expectSameCurves(*before, *after);
}

// The engine on other threads: each with a work set of its own computes
// every view exactly as the interface thread does, also while the others
// analyse at the same time, so the curves the tests above pin hold on any
// thread.
TEST(Engine, ComputesEveryViewOnOtherThreadsAsOnTheInterfaceThread)
{
    struct Case {
        const char* name;
        Synthetic s;
        bool lowPreset = false; // the settings a new low-frequency window gets
    };
    std::vector<Case> cases;
    cases.push_back({"long, two channels, 48 kHz", Synthetic{}});
    Synthetic one;
    one.fs = 44100;
    one.twoChannel = false;
    one.seed = 3;
    cases.push_back({"one channel, 44.1 kHz", one});
    Synthetic shortOne;
    shortOne.lastSample = 32767;
    shortOne.rtSeconds = 0.2;
    shortOne.seed = 4;
    cases.push_back({"short", shortOne});
    Synthetic low;
    low.dsf = 64;
    low.lastSample = 4095;
    low.seed = 5;
    cases.push_back({"low frequency", low, true});
    auto document = [](const Case& c) {
        MeasurementConfig config = defaultConfig(c.s);
        if (c.lowPreset) {
            Analysis::SetLowConfiguration(config);
            config.PhaseGateTime = 100.0f;
            config.LogGateTime = 100;
        }
        return makeDocument(c.s, &config);
    };

    Zyl::RecordingMessages quiet;
    std::vector<std::unique_ptr<MeasurementDocument>> here;
    for (const Case& c : cases) {
        here.push_back(document(c));
        recalculateAll(*here.back());
    }

    constexpr int kThreads = 3;
    std::vector<std::vector<std::unique_ptr<MeasurementDocument>>> there(kThreads);
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&cases, &document, &docs = there[static_cast<std::size_t>(t)], t] {
                Analysis::WorkArrays work;
                // Each thread takes the cases in another order, so no two
                // threads run the same analysis at the same moment.
                for (std::size_t k = 0; k < cases.size(); ++k) {
                    const Case& c = cases[(k + static_cast<std::size_t>(t)) % cases.size()];
                    docs.push_back(document(c));
                    recalculateAll(*docs.back(), work);
                }
            });
    }
    for (int t = 0; t < kThreads; ++t)
        for (std::size_t k = 0; k < cases.size(); ++k) {
            const std::size_t c = (k + static_cast<std::size_t>(t)) % cases.size();
            SCOPED_TRACE(std::string(cases[c].name) + ", thread " + std::to_string(t));
            expectSameCurves(*here[c], *there[static_cast<std::size_t>(t)][k]);
        }
    EXPECT_TRUE(quiet.texts().isEmpty()) << quiet.texts().join(" | ").toStdString();
}

// The waterfalls and the sequential linear view on other threads, each with
// a work set of its own, read as on the interface thread: nothing they
// compute passes through a set they were not given.
TEST(Engine, ComputesWaterfallsAndTheSequentialViewOnOtherThreadsAsOnTheInterfaceThread)
{
    Synthetic two;
    Synthetic one;
    one.fs = 44100;
    one.twoChannel = false;
    one.seed = 3;
    const Synthetic cases[] = {two, one};
    auto analyse = [](MeasurementDocument& doc, Analysis::WorkArrays& work) {
        ASSERT_TRUE(Analysis::RecalculateTDLF(doc, work, 90.0f, 1, 300.0f));
        Analysis::RecalculateTDCSD(doc, work, 5.0f, 4, 4.0f);
        Analysis::RecalculateSequentialLinearFrequency(doc, work);
    };
    auto expectSame = [](const MeasurementDocument& a, const MeasurementDocument& b) {
        expectSameSet(a.LFTDCurves.span(), b.LFTDCurves.span());
        expectSameSet(a.CSDTDCurves.span(), b.CSDTDCurves.span());
        expectSameSet(a.LinearCurves.span(), b.LinearCurves.span());
    };

    Zyl::RecordingMessages quiet;
    std::vector<std::unique_ptr<MeasurementDocument>> here;
    for (const Synthetic& s : cases) {
        here.push_back(makeDocument(s));
        analyse(*here.back(), Analysis::InterfaceWork());
        ASSERT_EQ(here.back()->LFTDCurves[0].CurveCount, Analysis::WaterfallSliceCount);
    }

    constexpr int kThreads = 2;
    std::vector<std::unique_ptr<MeasurementDocument>> there[kThreads];
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&cases, &analyse, &docs = there[t], t] {
                Analysis::WorkArrays work;
                // Opposite orders, so the threads run different analyses
                // at the same moment.
                for (std::size_t k = 0; k < std::size(cases); ++k) {
                    docs.push_back(makeDocument(cases[(k + static_cast<std::size_t>(t)) % std::size(cases)]));
                    analyse(*docs.back(), work);
                }
            });
    }
    for (int t = 0; t < kThreads; ++t)
        for (std::size_t k = 0; k < std::size(cases); ++k) {
            const std::size_t c = (k + static_cast<std::size_t>(t)) % std::size(cases);
            SCOPED_TRACE("case " + std::to_string(c) + ", thread " + std::to_string(t));
            expectSame(*here[c], *there[t][k]);
        }
    EXPECT_TRUE(quiet.texts().isEmpty()) << quiet.texts().join(" | ").toStdString();
}
