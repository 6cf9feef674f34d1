// Sequential takes: which view is recomputed under which limit, the
// messages, the emptying of the other views, the limit checks and the
// low-frequency preset.

#include "analysis/Recalculate.h"
#include "analysis/Sequential.h"
#include "document/Messages.h"
#include "document/Module1State.h"

#include "SyntheticMeasurement.h"

#include <gtest/gtest.h>

using namespace AnalysisTest;

namespace {

// Builds a document from a synthetic measurement with room set to false; twoChannel picks a
// two-channel or single-channel document, so the same impulse can drive both the two-channel and
// the single-channel cases.
std::unique_ptr<MeasurementDocument> diracDocument(bool twoChannel = true)
{
    Synthetic s;
    s.room = false;
    s.twoChannel = twoChannel;
    return makeDocument(s);
}

// Counts how often the analysis asks for a redraw. The hook captures this, so a Counting must stay
// where it was built: a copy or move would keep counting into the original.
struct Counting {
    int loads = 0;
    Analysis::AnalysisHooks hooks;
    Counting()
    {
        hooks.loadGraphics = [this] { ++loads; };
    }
};

// Each case sets slices and gate with the spacing fixed at 80 ms, then checks the warning, whether
// the low-frequency curves were rebuilt, and that exactly one redraw follows in every case.
TEST(SequentialUpdate, LowFrequencyLimits)
{
    const QString warning = QStringLiteral(
        "The low frequency gate times and / or spacing must be reduced to total less than 500 ms in Sequential Data "
        "Acquisition");
    struct Case {
        int slices;
        float gate;
        bool warned, recomputed;
    };
    // spacing 80 ms; warn when slices x 80 + 1.5 gate > 800, recompute while
    // slices x 80 + 1.25 gate <= 700.
    const Case cases[] = {
        {1, 100.0f, false, true}, {6, 250.0f, true, false}, {4, 300.0f, false, true}, {4, 310.0f, false, false}};
    for (const Case& c : cases) {
        // Encodes the case as one number, so {6, 250} shows up as 6250 in a failure.
        SCOPED_TRACE(c.slices * 1000 + static_cast<int>(c.gate));
        auto doc = diracDocument();
        doc->FormConfig.LowFreqSliceNum = c.slices;
        doc->FormConfig.LowFreqSliceSpacing = 80.0f;
        doc->FormConfig.LowFreqGateTime = c.gate;
        // Selects the view that these assertions read back through LFCurves.
        doc->GraphShown = 4;
        Counting counting;
        Zyl::RecordingMessages messages;
        Analysis::UpdateSequentialGraph(*doc, counting.hooks);
        EXPECT_EQ(messages.texts(), c.warned ? QStringList{warning} : QStringList{});
        if (c.warned) {
            EXPECT_EQ(messages.shown()[0].title, Zyl::WarningTitle);
            EXPECT_EQ(messages.shown()[0].icon, Zyl::MsgIcon::Warning);
        }
        EXPECT_EQ(doc->LFCurves[0].CurveCount, c.recomputed ? c.slices : 0);
        // The redraw is asked for even when the curves were refused or a warning was shown.
        EXPECT_EQ(counting.loads, 1);
    }
}

// Checks the reverberation finish-time limit at its edge (700 accepted, 701 refused), and the
// phase view of a single-channel document.
TEST(SequentialUpdate, ReverberationFinishAndOneChannelPhase)
{
    auto doc = diracDocument();
    doc->GraphShown = 5;
    doc->RTControlMode = 2;
    // StopSequential is program-wide, so it is cleared before this test and again after it.
    Module1::StopSequential = 0;
    Zyl::RecordingMessages messages;
    doc->FormConfig.RTFinish = 700;
    Analysis::UpdateSequentialGraph(*doc);
    EXPECT_EQ(doc->RTCurves[0].CurveCount, 1);
    EXPECT_TRUE(messages.shown().empty());

    doc->FormConfig.RTFinish = 701;
    // Marks saved so the test can show that a refused update leaves it as it was.
    doc->saved = -1;
    Analysis::UpdateSequentialGraph(*doc);
    EXPECT_EQ(messages.texts(), QStringList{"Reverberation time calculation finish time must be less than 700 ms in "
                                            "Sequential Data Acquisition"});
    EXPECT_EQ(messages.shown()[0].icon, Zyl::MsgIcon::Information);
    EXPECT_EQ(messages.shown()[0].title, Zyl::WarningTitle);
    // A refused finish time also raises the stop flag, and the curves from the accepted run stay
    // in place.
    EXPECT_EQ(Module1::StopSequential, 1);
    EXPECT_EQ(doc->RTCurves[0].CurveCount, 1); // kept
    EXPECT_EQ(doc->saved, -1);
    Module1::StopSequential = 0;

    auto single = diracDocument(false);
    single->GraphShown = 7;
    messages.clear();
    Analysis::UpdateSequentialGraph(*single);
    // Runs twice to show that the single-channel refusal is repeated on every update and is not
    // shown only once.
    Analysis::UpdateSequentialGraph(*single);
    EXPECT_EQ(messages.texts(), (QStringList{"Phase measurements are not possible in single channel mode",
                                             "Phase measurements are not possible in single channel mode"}));
    EXPECT_EQ(messages.shown()[0].icon, Zyl::MsgIcon::Information);
    EXPECT_EQ(single->PhaseCurves[0].CurveCount, 0);
}

// For each view code the table pairs the curve set that the view fills, so one loop checks that
// updating a shown view rebuilds that view's own curves and leaves GraphShown unchanged.
TEST(SequentialUpdate, EachViewRecomputesItself)
{
    struct Case {
        int view;
        // Plain function pointer: the lambdas below capture nothing, so they convert to it.
        std::span<const CurveRecord> (*of)(const MeasurementDocument&);
    };
    const Case cases[] = {
        {1, [](const MeasurementDocument& d) { return d.ImpulseCurves.span(); }},
        {2, [](const MeasurementDocument& d) { return d.LinearCurves.span(); }},
        {3, [](const MeasurementDocument& d) { return d.LogCurves.span(); }},
        {6, [](const MeasurementDocument& d) { return d.ETCCurves.span(); }},
        {7, [](const MeasurementDocument& d) { return d.PhaseCurves.span(); }},
        {10, [](const MeasurementDocument& d) { return d.CSDCurves.span(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.view);
        auto doc = diracDocument();
        doc->GraphShown = c.view;
        Counting counting;
        Analysis::UpdateSequentialGraph(*doc, counting.hooks);
        EXPECT_GT(c.of(*doc)[0].CurveCount, 0);
        EXPECT_EQ(doc->GraphShown, c.view);
        EXPECT_EQ(counting.loads, c.view == 2 ? 2 : 1); // the linear variant loads once itself
    }
}

// Record 0 holds the curve count and the curves start at index 1. With FileAverage 1 the gate is
// not doubled, gate type 6 is shown as "Rectangular", and the reference channel is still listed.
TEST(SequentialLinear, FixedTitlesUndoubledGate)
{
    auto doc = diracDocument();
    doc->FormConfig.FileAverage = 1; // not doubled, and the reference still shown
    doc->FormConfig.LinearGateType = 6;
    Counting counting;
    Analysis::RecalculateSequentialLinearFrequency(*doc, counting.hooks);
    ASSERT_EQ(doc->LinearCurves[0].CurveCount, 2);
    EXPECT_EQ(doc->LinearCurves[1].Title, "Ch 1. System");
    EXPECT_EQ(doc->LinearCurves[2].Title, "Ch 2. Ref ");
    EXPECT_EQ(doc->LinearCurves[0].GateWindow, "Rectangular");
    EXPECT_EQ(doc->GraphShown, 2);
    EXPECT_EQ(counting.loads, 1);
    // No low-frequency removal: the lowest bins keep the Dirac's flat level.
    EXPECT_NEAR(doc->LinearCurves[1].Level[1], 100.0f, 0.1f);

    auto single = diracDocument(false);
    Analysis::RecalculateSequentialLinearFrequency(*single);
    // A single-channel document gets one curve, with the same flat level at a higher bin.
    ASSERT_EQ(single->LinearCurves[0].CurveCount, 1);
    EXPECT_NEAR(single->LinearCurves[1].Level[10], 100.0f, 0.1f);
}

// Fills every view, then clears for several shown views. The time-domain counts are set to the
// marker 35 so that survival or clearing shows plainly.
TEST(ClearNonSequential, KeepsOnlyTheShownView)
{
    auto doc = diracDocument();
    auto fill = [&] {
        Analysis::RecalculateImpulse(*doc);
        Analysis::RecalculateLinearFrequency(*doc);
        Analysis::RecalculatePhase(*doc);
        Analysis::RecalculateCSD(*doc);
        Analysis::RecalculateETC(*doc);
        doc->LFTDCurves[0].CurveCount = 35;
        doc->CSDTDCurves[0].CurveCount = 35;
        doc->TDLFDone = doc->TDCSDDone = 1;
    };
    // View 10 keeps its own CSD curves and empties both time-domain sets, but both done flags
    // survive.
    fill();
    doc->GraphShown = 10;
    Analysis::ClearNonSequential(*doc);
    EXPECT_GT(doc->CSDCurves[0].CurveCount, 0);
    EXPECT_EQ(doc->PhaseCurves[0].CurveCount, 0);
    EXPECT_EQ(doc->ImpulseCurves[0].CurveCount, 0);
    EXPECT_EQ(doc->LFTDCurves[0].CurveCount, 0);
    EXPECT_EQ(doc->CSDTDCurves[0].CurveCount, 0);
    EXPECT_EQ(doc->TDLFDone, 1);
    EXPECT_EQ(doc->TDCSDDone, 1);

    // View 12 keeps the low-frequency time-domain set and its flag, and clears the CSD time-domain
    // set, its flag and the plain CSD curves.
    fill();
    doc->GraphShown = 12;
    Analysis::ClearNonSequential(*doc);
    EXPECT_EQ(doc->LFTDCurves[0].CurveCount, 35);
    EXPECT_EQ(doc->CSDTDCurves[0].CurveCount, 0);
    EXPECT_EQ(doc->TDCSDDone, 0);
    EXPECT_EQ(doc->TDLFDone, 1);
    EXPECT_EQ(doc->CSDCurves[0].CurveCount, 0);

    // View 11 is the mirror image: the CSD time-domain set stays and the low-frequency flag is
    // cleared.
    fill();
    doc->GraphShown = 11;
    Analysis::ClearNonSequential(*doc);
    EXPECT_EQ(doc->CSDTDCurves[0].CurveCount, 35);
    EXPECT_EQ(doc->TDLFDone, 0);

    // View 9 keeps the linear curves and the low-frequency time-domain set.
    fill();
    doc->GraphShown = 9;
    Analysis::ClearNonSequential(*doc);
    EXPECT_GT(doc->LinearCurves[0].CurveCount, 0);
    EXPECT_EQ(doc->LFTDCurves[0].CurveCount, 35);
}

TEST(LimitChecks, RefuseAboveTheirLimitWithTheirMessage)
{
    const QString gate = QStringLiteral("SliceSpacing, Number of Slices, GateTime or RT/60 Finish Time is too high for "
                                        "Sequential measurements. - Reduce values.");
    const QString seqSpan =
        QStringLiteral("Time Span + Gate Time is too high for Sequential measurements. - Reduce values.");
    const QString span = QStringLiteral("Time Span + Gate Time is too high. - Reduce one or all values.");
    // Two documents that differ only in SequentialTrue, so the same check can be run in both
    // modes.
    MeasurementDocument sequential;
    sequential.SequentialTrue = 1;
    MeasurementDocument normal;

    struct Case {
        const char* name;
        // Every check takes both documents and the time, so checks that need a document and checks
        // that don't can share one table; each lambda uses only what its check needs.
        std::int32_t (*check)(const MeasurementDocument&, const MeasurementDocument&, float);
        float t;
        int answer;
        QString message;
    };
    // Limits are inclusive: a sequential gate of 700 passes and 700.1 is refused. CheckTDGateTime
    // refuses 1000 with the sequential message for a sequential document, while a normal one
    // passes up to 3000. CheckGateTime accepts even 1e9 without a message.
    const Case cases[] = {
        {"seq gate 700", [](auto&, auto&, float t) { return Analysis::CheckSequentialGateTime(t); }, 700.0f, 0, {}},
        {"seq gate 700.1", [](auto&, auto&, float t) { return Analysis::CheckSequentialGateTime(t); }, 700.1f, 1, gate},
        {"seq TD 700", [](auto&, auto&, float t) { return Analysis::CheckSequentialTDGateTime(t); }, 700.0f, 0, {}},
        {"seq TD 701", [](auto&, auto&, float t) { return Analysis::CheckSequentialTDGateTime(t); }, 701.0f, 1,
         seqSpan},
        {"TD 1000 seq", [](auto& s, auto&, float t) { return Analysis::CheckTDGateTime(s, t); }, 1000.0f, 1, seqSpan},
        {"TD 1000", [](auto&, auto& n, float t) { return Analysis::CheckTDGateTime(n, t); }, 1000.0f, 0, {}},
        {"TD 3000", [](auto&, auto& n, float t) { return Analysis::CheckTDGateTime(n, t); }, 3000.0f, 0, {}},
        {"TD 3000.1", [](auto&, auto& n, float t) { return Analysis::CheckTDGateTime(n, t); }, 3000.1f, 1, span},
        {"gate 1e9", [](auto&, auto&, float t) { return Analysis::CheckGateTime(t); }, 1e9f, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Zyl::RecordingMessages messages;
        // 1 means refused. Every refusal shows exactly one critical message under the warning
        // title.
        EXPECT_EQ(c.check(sequential, normal, c.t), c.answer);
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messages.shown().empty());
        } else {
            ASSERT_EQ(messages.shown().size(), 1u);
            EXPECT_EQ(messages.shown()[0].text, c.message);
            EXPECT_EQ(messages.shown()[0].title, Zyl::WarningTitle);
            EXPECT_EQ(messages.shown()[0].icon, Zyl::MsgIcon::Critical);
        }
    }
}

// Runs the preset on a configuration with non-default values in fields the preset leaves alone, so
// it can check which fields change and which don't; TwoChannel starts at 0 to show that the preset
// forces it on.
TEST(LowConfiguration, WritesThePresetAndNothingElse)
{
    MeasurementConfig c;
    c.OneTwelfth = 1;
    c.PsycOnOff = 1;
    c.FromCD = 1;
    c.FileAverage = 1;
    c.SPLCalibratedFlag = 1;
    c.TestSignalDistribution = 2;
    c.TwoChannel = 0;
    Analysis::SetLowConfiguration(c);
    EXPECT_EQ(c.LinearGateTime, 5.0f);
    EXPECT_EQ(c.CSDNumSlices, 6);
    EXPECT_EQ(c.LogGateTime, 100);
    EXPECT_EQ(c.OneThird, 1);
    EXPECT_EQ(c.PhaseGateTime, 50.0f);
    EXPECT_EQ(c.LowFreqSliceSpacing, 80.0f);
    EXPECT_EQ(c.ImpulseLength, 1000);
    EXPECT_EQ(c.TwoChannel, 1);
    // Untouched fields.
    EXPECT_EQ(c.OneTwelfth, 1);
    EXPECT_EQ(c.PsycOnOff, 1);
    EXPECT_EQ(c.FromCD, 1);
    EXPECT_EQ(c.FileAverage, 1);
    EXPECT_EQ(c.SPLCalibratedFlag, 1);
    EXPECT_EQ(c.TestSignalDistribution, 2);
    // Applying it twice is the same as once.
    MeasurementConfig again = c;
    Analysis::SetLowConfiguration(again);
    EXPECT_EQ(again, c);
}

} // namespace
