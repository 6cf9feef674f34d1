// The acquisition window's analysis rules without the window: which
// recordings are refused and with which messages, and what the analysis
// writes to the program-wide state on the way to the hand-over.

#include "acquisition/AcquisitionState.h"
#include "acquisition/AudioModule.h"
#include "acquisition/MeasurementAnalysis.h"
#include "acquisition/MeasurementHandOver.h"
#include "acquisition/TestSignals.h"
#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/Module1State.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <vector>

namespace {

using Acquisition::AnalysisMessage;
using Acquisition::AnalysisStatus;
using Acquisition::MeasurementRun;
using Acquisition::Variant;
using Kind = Acquisition::AnalysisMessage::Kind;

// The run id that runOf and recordingOf both stamp; a test makes buffers foreign by giving the
// descriptor kRun + 1 instead.
constexpr AudioModule::RunId kRun = 7;

// Builds a run at 48000 Hz whose long flag and down-sample factor come from the variant;
// twoChannel, signalType, latency and distribution table keep their defaults unless a test sets
// them.
MeasurementRun runOf(Variant v)
{
    MeasurementRun run;
    run.runId = kRun;
    run.longSignal = Acquisition::IsLong(v);
    run.downSampleFactor = Acquisition::DownSampleFactorOf(v);
    run.sampleRate = 48000;
    return run;
}

// The buffers hold exactly `run`.
AudioModule::RecordingDescriptor recordingOf(const MeasurementRun& run)
{
    AudioModule::RecordingDescriptor d;
    d.runId = run.runId;
    d.client = AudioModule::AudioClient::RecPlayfrm;
    // The frame count is the record count of the variant read back from the run, so it follows
    // whatever runOf put in longSignal and downSampleFactor; RecordingIsOf rejects even one frame
    // fewer.
    d.frameCount = Acquisition::RecordCount(Acquisition::VariantOf(run));
    d.sampleRate = run.sampleRate;
    return d;
}

// Expected from most refusals below; taking the text from NoRecordingMessage keeps the tests free
// of its wording.
AnalysisMessage noRecording()
{
    return {Kind::Warning, Acquisition::NoRecordingMessage()};
}

const AnalysisMessage kSingleChannel{Kind::Warning,
                                     QStringLiteral("You cannot do low frequency analysis in single channel mode")};

TEST(MeasurementAnalysisRules, RefuseWhatTheBuffersDoNotHold)
{
    // One row: `available` is passed as the recording-available flag, runTwoChannel is the run's
    // own channel setting and chosenTwoChannel the controls' one; refused, taken and messages are
    // the expected check.
    struct Case {
        const char* name;
        Variant variant;  // analysed
        Variant recorded; // the run's own
        std::int32_t available;
        std::int32_t runTwoChannel, chosenTwoChannel;
        bool ownBuffers;
        bool refused, taken;
        std::vector<AnalysisMessage> messages;
    };
    const Variant LF = Variant::LongFullRange, SF = Variant::ShortFullRange;
    const Variant LL = Variant::LongLowFrequency, SL = Variant::ShortLowFrequency;
    // Read a row as, for example, the one-channel run with no recording: LL analysed, nothing
    // available, run one-channel, so both warnings are expected, noRecording first; the short
    // full-range row without recording expects a refusal with no message at all.
    const Case cases[] = {
        {"long full range analysed", LF, LF, 1, 1, 1, true, false, true, {}},
        {"low frequency analysed", SL, SL, 1, 1, 1, true, false, true, {}},
        {"long without recording", LF, LF, 0, 1, 1, true, true, false, {noRecording()}},
        {"short without recording is silent", SF, SF, 0, 1, 1, true, true, false, {}},
        {"low frequency without recording", LL, LL, 0, 1, 1, true, true, false, {noRecording()}},
        {"one-channel run, no recording", LL, LL, 0, 0, 1, true, true, false, {noRecording(), kSingleChannel}},
        {"the run's channels count, not the chosen", SL, SL, 1, 1, 0, true, false, true, {}},
        {"foreign buffers: the chosen channels", SL, SL, 1, 1, 0, false, true, false, {kSingleChannel}},
        {"foreign buffers", SF, SF, 1, 1, 1, false, true, false, {noRecording()}},
        {"another variant than recorded", SF, LF, 1, 1, 1, true, true, false, {noRecording()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The run is built from the recorded variant while c.variant is what is analysed, so the
        // mismatched row refuses.
        MeasurementRun run = runOf(c.recorded);
        run.twoChannel = c.runTwoChannel;
        AudioModule::RecordingDescriptor d = recordingOf(run);
        // A different run id is enough to make the buffers someone else's.
        if (!c.ownBuffers)
            d.runId = kRun + 1;
        // The empty table passed last matches the run's empty distribution table, so no row here
        // is refused for its shape.
        const auto check =
            Acquisition::CheckMeasurementAnalysis(c.variant, run, d, c.available, c.chosenTwoChannel, {});
        EXPECT_EQ(check.refused, c.refused);
        EXPECT_EQ(check.recordingTaken, c.taken);
        EXPECT_EQ(check.messages, c.messages);
    }
}

TEST(MeasurementAnalysisRules, BuffersAreOwnOnlyForThisRunOfThisWindow)
{
    const MeasurementRun run = runOf(Variant::ShortFullRange);
    // Only the run's own descriptor matches; each changed field below (client, frame count, sample
    // rate) breaks the match on its own, and a default run and default descriptor do not match
    // each other.
    EXPECT_TRUE(Acquisition::RecordingIsOf(run, recordingOf(run)));
    auto other = recordingOf(run);
    other.client = AudioModule::AudioClient::SeqForm;
    EXPECT_FALSE(Acquisition::RecordingIsOf(run, other));
    other = recordingOf(run);
    other.frameCount -= 1;
    EXPECT_FALSE(Acquisition::RecordingIsOf(run, other));
    other = recordingOf(run);
    other.sampleRate = 44100;
    EXPECT_FALSE(Acquisition::RecordingIsOf(run, other));
    EXPECT_FALSE(Acquisition::RecordingIsOf(MeasurementRun{}, AudioModule::RecordingDescriptor{}));

    // Own buffers are analysed as recorded, whatever the controls say now;
    // otherwise the controls choose which refusal is shown.
    EXPECT_EQ(Acquisition::VariantToAnalyse(run, recordingOf(run), true, 64), Variant::ShortFullRange);
    // With the 44100 Hz descriptor the buffers are not the run's, so the variant comes from the
    // other two arguments, which here give LongLowFrequency.
    EXPECT_EQ(Acquisition::VariantToAnalyse(run, other, true, 64), Variant::LongLowFrequency);
}

TEST(MeasurementAnalysisRules, ASweepMustKeepTheShapeItWasPlayedWith)
{
    MeasurementRun run = runOf(Variant::LongFullRange);
    // The table passed at check time must equal the run's: the same three values pass, a two-value
    // table refuses with the no-recording warning.
    run.signalType = 2;
    run.distributionTable = {1.0f, 2.0f, 3.0f};
    const auto d = recordingOf(run);
    EXPECT_FALSE(
        Acquisition::CheckMeasurementAnalysis(Variant::LongFullRange, run, d, 1, 1, {1.0f, 2.0f, 3.0f}).refused);
    const auto changed = Acquisition::CheckMeasurementAnalysis(Variant::LongFullRange, run, d, 1, 1, {1.0f, 2.0f});
    EXPECT_TRUE(changed.refused);
    EXPECT_EQ(changed.messages, std::vector<AnalysisMessage>{noRecording()});
    // A maximum-length sequence has no shape to keep.
    run.signalType = Zyl::MaximumLengthSequence;
    EXPECT_FALSE(Acquisition::CheckMeasurementAnalysis(Variant::LongFullRange, run, d, 1, 1, {}).refused);
}

TEST(MeasurementAnalysisRules, ALongRoundTripRefusesTheShortMeasurementAfterTakingIt)
{
    MeasurementRun run = runOf(Variant::ShortFullRange);
    // One frame beyond the margin; the expected text's 5001 frames means the margin is 5000 here.
    run.latencyFrames = Acquisition::ShortFullRangeLatencyMarginFrames + 1;
    const auto check = Acquisition::CheckMeasurementAnalysis(Variant::ShortFullRange, run, recordingOf(run), 1, 1, {});
    EXPECT_TRUE(check.refused);
    // Refused yet taken: the recording is consumed, and the message is a notice rather than a
    // warning.
    EXPECT_TRUE(check.recordingTaken);
    ASSERT_EQ(check.messages.size(), 1u);
    EXPECT_EQ(check.messages[0].kind, Kind::Notice);
    EXPECT_TRUE(check.messages[0].text.startsWith(QStringLiteral("Error 6492: the sound card delays its recording "
                                                                 "by 5001 frames")));
    // The long variant drops far more than any round trip.
    run = runOf(Variant::LongFullRange);
    // The same latency on the long variant is accepted.
    run.latencyFrames = Acquisition::ShortFullRangeLatencyMarginFrames + 1;
    EXPECT_FALSE(
        Acquisition::CheckMeasurementAnalysis(Variant::LongFullRange, run, recordingOf(run), 1, 1, {}).refused);
}

// The program-wide side: the globals the analysis reads and writes.
class MeasurementAnalysisState : public ::testing::Test {
protected:
    // Saves and clears the window factory so no window is built, and seeds the globals with
    // recognisable values (delay -12345, rate 44100, test number 4) so each test can tell what the
    // analysis wrote.
    void SetUp() override
    {
        m_factory = Acquisition::NewMeasurementWindows;
        Acquisition::NewMeasurementWindows = {};
        std::fill(Module1::MicRecordBuffer.begin(), Module1::MicRecordBuffer.end(), 0.0f);
        std::fill(Module1::ReferenceRecordBuffer.begin(), Module1::ReferenceRecordBuffer.end(), 0.0f);
        Module1::NewTestNumber = 4;
        Module1::RecordingAvailable = 1;
        Module1::SampleDelay = -12345;
        Module1::NewMeasurementConfig.FileAverage = 1;
        Module1::NewMeasurementConfig.TwoChannel = 1;
        Module1::SampleFrequency = 44100;
        Module1::DownSampleFactor = 1;
    }
    // Only the factory, the recording flag and FileAverage are put back; the other globals stay as
    // the test left them.
    void TearDown() override
    {
        Acquisition::NewMeasurementWindows = m_factory;
        Module1::RecordingAvailable = 0;
        Module1::NewMeasurementConfig.FileAverage = 0;
    }

private:
    Acquisition::MeasurementWindowFactory m_factory;
};

TEST_F(MeasurementAnalysisState, ARefusalCountsTheTestAndKeepsTheRecording)
{
    const MeasurementRun run = runOf(Variant::LongFullRange);
    auto d = recordingOf(run);
    d.runId = kRun + 1;
    // Foreign buffers: refused, yet the test number goes from 4 to 5 while the recording and the
    // delay stay untouched.
    const auto outcome = Acquisition::AnalyzeMeasurement(Variant::LongFullRange, run, d);
    EXPECT_EQ(outcome.status, AnalysisStatus::Refused);
    EXPECT_EQ(outcome.messages, std::vector<AnalysisMessage>{noRecording()});
    EXPECT_EQ(Module1::NewTestNumber, 5);
    EXPECT_EQ(Module1::RecordingAvailable, 1);
    EXPECT_EQ(Module1::SampleDelay, -12345);
}

TEST_F(MeasurementAnalysisState, AFailedExtractionWritesNothingButTakesTheRecording)
{
    // 40000 lies outside the 16-bit range, which makes the extraction fail.
    Module1::MicRecordBuffer[30000] = 40000.0f; // beyond 16 bits
    for (Variant v : {Variant::LongFullRange, Variant::ShortLowFrequency}) {
        SCOPED_TRACE(static_cast<int>(v));
        Module1::RecordingAvailable = 1;
        const MeasurementRun run = runOf(v);
        const auto outcome = Acquisition::AnalyzeMeasurement(v, run, recordingOf(run));
        // Only the long full-range variant turns the failure into a refusal with the notice Error
        // 1290.
        if (v == Variant::LongFullRange) {
            EXPECT_EQ(outcome.status, AnalysisStatus::Refused);
            EXPECT_EQ(outcome.messages, (std::vector<AnalysisMessage>{{Kind::Notice, QStringLiteral("Error 1290")}}));
        } else {
            // The caller reports the failure of the other variants.
            EXPECT_EQ(outcome.status, AnalysisStatus::Failed);
            EXPECT_TRUE(outcome.messages.empty());
        }
        // Either way the recording is taken but neither the delay nor FileAverage is written.
        EXPECT_EQ(Module1::RecordingAvailable, 0);
        EXPECT_EQ(Module1::SampleDelay, -12345);
        EXPECT_EQ(Module1::NewMeasurementConfig.FileAverage, 1);
    }
}

TEST_F(MeasurementAnalysisState, TheHandOverRunsUnderTheRunsSettings)
{
    MeasurementRun run = runOf(Variant::LongFullRange);
    // Differs from the global 1, so the capture below shows whose setting was in force.
    run.twoChannel = 0;
    struct Seen {
        std::int32_t rate = 0, factor = 0, twoChannel = -1;
    } seen;
    // A factory whose window cannot be made: the hand-over fails at once,
    // after the settings of the run are in force.
    Acquisition::NewMeasurementWindows.create = [&seen]() -> MeasurementGraphWindow* {
        // Records the globals at the moment of creation, then throws so the hand-over fails at
        // once.
        seen = {Module1::SampleFrequency, Module1::DownSampleFactor, Module1::NewMeasurementConfig.TwoChannel};
        throw std::bad_alloc();
    };
    // The remaining hooks do nothing, so the factory is complete.
    Acquisition::NewMeasurementWindows.setCaption = [](MeasurementGraphWindow*, const QString&) {};
    Acquisition::NewMeasurementWindows.show = [](MeasurementGraphWindow*) {};
    Acquisition::NewMeasurementWindows.discard = [](MeasurementGraphWindow*) {};

    const auto outcome = Acquisition::AnalyzeMeasurement(Variant::LongFullRange, run, recordingOf(run));
    EXPECT_EQ(outcome.status, AnalysisStatus::Refused);
    EXPECT_EQ(outcome.messages, (std::vector<AnalysisMessage>{{Kind::Notice, QStringLiteral("Error 1291")}}));
    // At creation the run's 48000 Hz, factor 1 and single channel were in force.
    EXPECT_EQ(seen.rate, 48000);
    EXPECT_EQ(seen.factor, 1);
    EXPECT_EQ(seen.twoChannel, 0);
    // Put back afterwards; the extraction's results stay for the next window.
    EXPECT_EQ(Module1::SampleFrequency, 44100);
    // Afterwards the rate and channel setting are restored while FileAverage, delay, recording
    // flag and test number keep what the analysis wrote.
    EXPECT_EQ(Module1::NewMeasurementConfig.TwoChannel, 1);
    EXPECT_EQ(Module1::NewMeasurementConfig.FileAverage, 0);
    EXPECT_NE(Module1::SampleDelay, -12345);
    EXPECT_EQ(Module1::RecordingAvailable, 0);
    EXPECT_EQ(Module1::NewTestNumber, 5);

    // Without any factory a low-frequency hand-over has no message of its own.
    Acquisition::NewMeasurementWindows = {};
    // The previous analysis took the recording, so it is made available again.
    Module1::RecordingAvailable = 1;
    const MeasurementRun low = runOf(Variant::ShortLowFrequency);
    // With an empty factory the low-frequency hand-over fails with no message, unlike the long
    // one's Error 1291.
    const auto failed = Acquisition::AnalyzeMeasurement(Variant::ShortLowFrequency, low, recordingOf(low));
    EXPECT_EQ(failed.status, AnalysisStatus::Failed);
    EXPECT_TRUE(failed.messages.empty());
}

TEST_F(MeasurementAnalysisState, ATestCdAnalysisNeedsItsOwnRecordingAndACalibration)
{
    // Restored right after the call, before any ASSERT could end the test early.
    const std::int32_t calibrationLoaded = Module1::CDCalibrationLoaded;
    // Cleared so the check below shows the analysis sets it to 1 even when it refuses.
    Module1::NewMeasurementConfig.FromCD = 0;
    AudioModule::RecordingDescriptor d;
    d.runId = kRun;
    d.client = AudioModule::AudioClient::RecPlayfrm;
    // 49152 frames at 44100 Hz is what the test-CD analysis accepts as its own recording for kRun;
    // 49151 frames or another run id is refused.
    d.frameCount = 49152;
    d.sampleRate = 44100;

    auto other = d;
    other.frameCount = 49151;
    auto outcome = Acquisition::AnalyzeTestCdMeasurement(other, kRun, 44100);
    EXPECT_EQ(outcome.status, AnalysisStatus::Refused);
    EXPECT_EQ(outcome.messages, std::vector<AnalysisMessage>{noRecording()});
    EXPECT_FALSE(outcome.needsCdCalibration);
    EXPECT_EQ(Module1::NewMeasurementConfig.FromCD, 1);
    EXPECT_EQ(Module1::NewTestNumber, 5);
    EXPECT_EQ(Acquisition::AnalyzeTestCdMeasurement(d, kRun + 1, 44100).messages,
              std::vector<AnalysisMessage>{noRecording()});

    // With no calibration loaded the own recording is refused, and the outcome asks for a
    // calibration with a notice.
    Module1::CDCalibrationLoaded = 0;
    outcome = Acquisition::AnalyzeTestCdMeasurement(d, kRun, 44100);
    Module1::CDCalibrationLoaded = calibrationLoaded;
    EXPECT_EQ(outcome.status, AnalysisStatus::Refused);
    EXPECT_TRUE(outcome.needsCdCalibration);
    ASSERT_EQ(outcome.messages.size(), 1u);
    EXPECT_EQ(outcome.messages[0].kind, Kind::Notice);
    EXPECT_TRUE(outcome.messages[0].text.startsWith(QStringLiteral("A calibration file for wireless data")));
    // Nothing reaches the hand-over state before the recording is analysed.
    EXPECT_EQ(Module1::SampleDelay, -12345);
    EXPECT_EQ(Module1::NewMeasurementConfig.TwoChannel, 1);
    // TearDown does not reset FromCD, so the test does.
    Module1::NewMeasurementConfig.FromCD = 0;
}

} // namespace
