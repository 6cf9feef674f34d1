/*
 * Decides whether the acquisition window's recording may be analysed, then extracts the impulse
 * pair from the program-wide recording buffers and hands it to a new measurement window; the
 * test-CD recording has its own path. CheckMeasurementAnalysis applies the rules to values passed
 * in. AnalyzeMeasurement feeds it the Module1 globals and acts on its verdict. It then runs
 * ExtractImpulses, stores the positions, delay and SPL levels, builds the window name and calls
 * HandOverToNewWindow. RecordingSettingsScope puts the run's rate, factor, signal kind and channel
 * setting into the globals only around each hand-over.
 */
#include "acquisition/MeasurementAnalysis.h"

#include "acquisition/AcquisitionState.h"
#include "acquisition/MeasurementHandOver.h"
#include "acquisition/SplCalibration.h"
#include "acquisition/TestCdAnalysis.h"
#include "acquisition/TestSignals.h"
#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/Module1State.h"

#include <exception>
#include <optional>

namespace Acquisition {

namespace {

AnalysisMessage warning(const QString& text)
{
    return {AnalysisMessage::Kind::Warning, text};
}

AnalysisMessage notice(const QString& text)
{
    return {AnalysisMessage::Kind::Notice, text};
}

// A refusal carrying a single notice rather than a warning. It is used for error codes and for
// hand-over failure texts.
MeasurementAnalysisOutcome refused(QString text)
{
    return {AnalysisStatus::Refused, {notice(text)}};
}

} // namespace

Variant VariantOf(const MeasurementRun& run)
{
    return VariantFor(run.longSignal, run.downSampleFactor);
}

bool RecordingIsOf(const MeasurementRun& run, const AudioModule::RecordingDescriptor& recording)
{
    // Client and run id must match first. Then the frame count must equal what the run's variant
    // records, and the rate must match.
    if (!recording.isFrom(AudioModule::AudioClient::RecPlayfrm, run.runId))
        return false;
    return recording.frameCount == RecordCount(VariantOf(run)) && recording.sampleRate == run.sampleRate;
}

Variant VariantToAnalyse(const MeasurementRun& run, const AudioModule::RecordingDescriptor& recording, bool longChosen,
                         std::int32_t downSampleFactor)
{
    // Falling back to the controls' current choice means the refusal shown belongs to the variant
    // the user now asks for.
    return RecordingIsOf(run, recording) ? VariantOf(run) : VariantFor(longChosen, downSampleFactor);
}

QString NoRecordingMessage()
{
    return QStringLiteral("You must record data before proceeding with analysis");
}

AnalysisCheck CheckMeasurementAnalysis(Variant v, const MeasurementRun& run,
                                       const AudioModule::RecordingDescriptor& recording,
                                       std::int32_t recordingAvailable, std::int32_t chosenTwoChannel,
                                       const std::vector<float>& distributionTable)
{
    AnalysisCheck check;
    // Each refusal returns a copy of check with refused set and keeps any message pushed earlier.
    // For example, a low-frequency analysis with no recording in two-channel mode ends refused
    // with only the NoRecordingMessage warning.
    auto refuse = [&check](std::optional<AnalysisMessage> message) {
        if (message)
            check.messages.push_back(*message);
        check.refused = true;
        return check;
    };
    const bool own = RecordingIsOf(run, recording);
    if (IsLowFrequency(v)) {
        // This warns without refusing, so the single-channel refusal below can follow it as a
        // second message.
        if (recordingAvailable == 0)
            check.messages.push_back(warning(NoRecordingMessage()));
        // The run's own channel setting wins when the buffers hold its recording, because the
        // controls may have changed since.
        const std::int32_t twoChannel = own ? run.twoChannel : chosenTwoChannel;
        if (twoChannel == 0)
            return refuse(warning(QStringLiteral("You cannot do low frequency analysis in single channel mode")));
        if (recordingAvailable != 1)
            return refuse(std::nullopt);
    } else if (recordingAvailable != 1) {
        // A full-range analysis without a recording refuses with a message only for the long
        // variant; the short one refuses silently.
        if (v == Variant::LongFullRange)
            return refuse(warning(NoRecordingMessage()));
        return refuse(std::nullopt);
    }
    // Kinds IsSweepKind rejects need no table check. For sweeps, the table in force must compare
    // equal, element by element, to the one played.
    const bool shapeKept = !Zyl::IsSweepKind(run.signalType) || run.distributionTable == distributionTable;
    if (!own || VariantOf(run) != v || !shapeKept)
        return refuse(warning(NoRecordingMessage()));
    // This is set before the latency test, so a latency refusal still counts as taking the
    // recording.
    check.recordingTaken = true;
    // A cut reference window would give a plausible-looking but wrong
    // impulse: refused, not analysed.
    if (LatencyOutsideWindow(v, run.latencyFrames)) {
        return refuse(notice(QStringLiteral("Error 6492: the sound card delays its recording by %1 frames, more "
                                            "than the %2 a short measurement allows. Use Long.")
                                 .arg(run.latencyFrames)
                                 .arg(ShortFullRangeLatencyMarginFrames)));
    }
    return check;
}

MeasurementAnalysisOutcome AnalyzeMeasurement(Variant v, const MeasurementRun& run,
                                              const AudioModule::RecordingDescriptor& recording)
{
    // Raised before any check, so refused attempts also consume a test number.
    Module1::NewTestNumber += 1;
    const AnalysisCheck check =
        CheckMeasurementAnalysis(v, run, recording, Module1::RecordingAvailable,
                                 Module1::NewMeasurementConfig.TwoChannel, Module1::DistributionTable);
    // Cleared even when the latency rule then refuses. Any later analysis is refused until
    // RecordingAvailable is set again.
    if (check.recordingTaken)
        Module1::RecordingAvailable = 0;
    if (check.refused)
        return {AnalysisStatus::Refused, check.messages};

    ExtractionParameters p;
    p.variant = v;
    p.sampleRate = run.sampleRate;
    p.signalType = run.signalType;
    p.recordedFrames = recording.frameCount;
    p.spl = SplCalibrationInForce();
    ExtractionResult r;
    // Only std::exception is caught. The long variant reports its own code; the other variants
    // return Failed for the caller to report.
    try {
        r = ExtractImpulses(Module1::MicRecordBuffer.data(), Module1::ReferenceRecordBuffer.data(), p,
                            Module1::MicImpulse.data(), Module1::ReferenceImpulse.data());
    } catch (const std::exception&) {
        if (v == Variant::LongFullRange)
            return refused(QStringLiteral("Error 1291"));
        return {AnalysisStatus::Failed, {}};
    }
    if (!r.ok()) {
        if (v == Variant::LongFullRange)
            return refused(QStringLiteral("Error 1290"));
        return {AnalysisStatus::Failed, {}};
    }
    // Slot 2 takes the reference position and slot 3 the microphone position.
    Module1::ImpulsePositions[2] = r.referencePosition;
    Module1::ImpulsePositions[3] = r.micPosition;
    Module1::SampleDelay = r.sampleDelay;
    // Each SPL level is replaced only when the extraction set it; otherwise the earlier value
    // stays.
    if (r.averageSplSet)
        Module1::RefAverageSPL = r.averageSPL;
    if (r.lowAverageSplSet)
        Module1::RefLowAverageSPL = r.lowAverageSPL;
    Module1::NewMeasurementConfig.FileAverage = 0;

    const QString name = NewMeasurementName(Module1::StartDirectory, Module1::NewTestNumber, IsLowFrequency(v));
    HandOverOutcome outcome;
    {
        // The scope closes right after the hand-over, so the globals return to the controls'
        // values whether it succeeds or fails.
        RecordingSettingsScope scope(run);
        outcome = HandOverToNewWindow(v, name, run.sampleRate);
    }
    if (!outcome.ok()) {
        // An empty message means this variant has no text of its own at the failing step, so the
        // caller reports it as Failed.
        if (outcome.failureMessage.isEmpty())
            return {AnalysisStatus::Failed, {}};
        return refused(outcome.failureMessage);
    }
    return {AnalysisStatus::Done, {}};
}

MeasurementAnalysisOutcome AnalyzeTestCdMeasurement(const AudioModule::RecordingDescriptor& recording,
                                                    AudioModule::RunId cdRun, std::int32_t cdRate)
{
    // Set before any check, so it stays 1 even when the analysis is refused.
    Module1::NewMeasurementConfig.FromCD = 1;
    Module1::NewTestNumber += 1;
    // Only this window's own test-CD recording is a test-CD measurement;
    // its run was record-only, so the measurement is single-channel.
    constexpr std::int32_t kTestCdFrames = 49152;
    if (!recording.isFrom(AudioModule::AudioClient::RecPlayfrm, cdRun) || recording.frameCount != kTestCdFrames)
        return {AnalysisStatus::Refused, {warning(NoRecordingMessage())}};
    // This refusal also sets needsCdCalibration, so the window can open the test-CD calibration
    // after the notice.
    if (Module1::CDCalibrationLoaded == 0) {
        MeasurementAnalysisOutcome out = refused(QStringLiteral(
            "A calibration file for wireless data transfer must be made before a measurement can be taken"));
        out.needsCdCalibration = true;
        return out;
    }
    TestCdParameters p;
    p.sampleRate = cdRate;
    p.spl = SplCalibrationInForce();
    TestCdResult r;
    try {
        r = ProcessTestCdRecording(Module1::MicRecordBuffer.data(), recording.frameCount, p, CurrentCdCalibration(),
                                   true, Module1::MicImpulse.data(), Module1::ReferenceImpulse.data());
    } catch (const std::exception&) {
        return refused(QStringLiteral("error 1029"));
    }
    // Overflow is tested before ok() so that it gets its own code.
    if (r.status == TestCdResult::Status::Overflow)
        return refused(QStringLiteral("error 3249"));
    if (!r.ok())
        return refused(QStringLiteral("error 1017"));
    if (r.averageSplSet)
        Module1::RefAverageSPL = r.averageSPL;
    if (r.lowAverageSplSet)
        Module1::RefLowAverageSPL = r.lowAverageSPL;
    // A test CD has no loop-back: no delay to hand over.
    Module1::SampleDelay = 0;
    Module1::NewMeasurementConfig.TwoChannel = 0;
    Module1::NewMeasurementConfig.FileAverage = 0;
    const QString name = NewTestCdName(Module1::StartDirectory, Module1::NewTestNumber);
    HandOverOutcome outcome;
    {
        // The window and its synthetic reference are at 44100 Hz whatever
        // the card ran at.
        MeasurementRun run;
        // This run only feeds the scope: runId, table and latency keep their defaults.
        run.sampleRate = 44100;
        run.downSampleFactor = 1;
        run.signalType = Module1::NewMeasurementConfig.TestSignalDistribution;
        run.twoChannel = 0;
        RecordingSettingsScope scope(run);
        outcome = HandOverTestCdToNewWindow(name);
    }
    if (!outcome.ok()) {
        MeasurementAnalysisOutcome out = refused(outcome.failureMessage);
        // The second message is appended only when the hand-over filled it.
        if (!outcome.secondMessage.isEmpty())
            out.messages.push_back(notice(outcome.secondMessage));
        return out;
    }
    return {AnalysisStatus::Done, {}};
}

RecordingSettingsScope::RecordingSettingsScope(const MeasurementRun& run)
    : m_rate(Module1::SampleFrequency), m_factor(Module1::DownSampleFactor),
      m_kind(Module1::NewMeasurementConfig.TestSignalDistribution),
      m_twoChannel(Module1::NewMeasurementConfig.TwoChannel)
{
    Module1::SampleFrequency = run.sampleRate;
    Module1::DownSampleFactor = run.downSampleFactor;
    Module1::NewMeasurementConfig.TestSignalDistribution = run.signalType;
    Module1::NewMeasurementConfig.TwoChannel = run.twoChannel;
}

RecordingSettingsScope::~RecordingSettingsScope()
{
    Module1::SampleFrequency = m_rate;
    Module1::DownSampleFactor = m_factor;
    Module1::NewMeasurementConfig.TestSignalDistribution = m_kind;
    Module1::NewMeasurementConfig.TwoChannel = m_twoChannel;
}

} // namespace Acquisition
