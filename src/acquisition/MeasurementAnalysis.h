#pragma once
// The acquisition window's analysis of its own measurement recording: the
// rules that refuse it, the program-wide state it reads and writes, the
// extraction of the impulse pair and the hand-over to a new measurement
// window; the same for the test-CD recording. The window only picks the
// variant, shows the messages returned and keeps its buttons.
//
// Program-wide state read: RecordingAvailable, NewMeasurementConfig's
// TwoChannel, DistributionTable, the SPL calibration in force, the
// recording buffers, StartDirectory. Written: NewTestNumber (raised by one
// for every analysis asked for, refused or not), RecordingAvailable
// (cleared once the recording has passed its checks), and after a
// successful extraction ImpulsePositions 2 and 3, SampleDelay, the SPL
// levels the extraction measured and NewMeasurementConfig's FileAverage.
//
// Plain core; user-interface thread (it owns those globals).

#include "acquisition/AudioModule.h"
#include "acquisition/Extraction.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace Acquisition {

// What one measurement run of the acquisition window played; runId 0
// before the first run.
struct MeasurementRun {
    AudioModule::RunId runId = 0;
    bool longSignal = false;
    std::int32_t downSampleFactor = 1;
    std::int32_t signalType = 0; // 0 MLS, 1 sweep, 2 noise-shaped sweep
    std::int32_t sampleRate = 0; // Hz
    std::int32_t twoChannel = 1;
    std::vector<float> distributionTable; // sweeps: the shape played
    std::int32_t latencyFrames = 0;       // round trip the card reported
};

Variant VariantOf(const MeasurementRun& run);

// True when the recording buffers hold exactly this run: recorded for the
// acquisition window under the run's id, with the run's frame count and
// rate.
bool RecordingIsOf(const MeasurementRun& run, const AudioModule::RecordingDescriptor& recording);

// The variant to analyse: the run's own when the buffers hold its
// recording; otherwise the one the controls choose now (`longChosen`,
// `downSampleFactor`), so that this variant's refusal is the one shown.
Variant VariantToAnalyse(const MeasurementRun& run, const AudioModule::RecordingDescriptor& recording, bool longChosen,
                         std::int32_t downSampleFactor);

struct AnalysisMessage {
    enum class Kind { Warning, Notice }; // ShowWarning or ShowNotice
    Kind kind = Kind::Warning;
    QString text;
    bool operator==(const AnalysisMessage&) const = default;
};

// "You must record data before proceeding with analysis".
QString NoRecordingMessage();

// The refusal rules of an analysis of variant `v`, from the values the
// program holds now. `recordingAvailable` and `chosenTwoChannel` are
// RecordingAvailable and NewMeasurementConfig.TwoChannel,
// `distributionTable` the sweep shape in force.
// - Low frequency: no recording available warns NoRecordingMessage (and
//   goes on); a one-channel run (the run's own setting when the buffers
//   hold it, else the chosen one) refuses with "You cannot do low
//   frequency analysis in single channel mode"; then no recording refuses.
// - Full range: no recording refuses, with NoRecordingMessage for the long
//   variant only.
// - The buffers must hold this run, of variant `v`, and a sweep's shape
//   must still be the one played (the deconvolution rebuilds the sweep
//   from it): else NoRecordingMessage and refused.
// - Passing so far takes the recording (`recordingTaken`: the caller
//   clears RecordingAvailable); a round trip beyond the short full-range
//   window still refuses, with "Error 6492: ..." as a notice.
struct AnalysisCheck {
    bool refused = false;
    bool recordingTaken = false;
    std::vector<AnalysisMessage> messages; // in the order shown
};
AnalysisCheck CheckMeasurementAnalysis(Variant v, const MeasurementRun& run,
                                       const AudioModule::RecordingDescriptor& recording,
                                       std::int32_t recordingAvailable, std::int32_t chosenTwoChannel,
                                       const std::vector<float>& distributionTable);

enum class AnalysisStatus {
    Done,    // a new measurement window shows the result
    Refused, // refused with its own messages
    Failed,  // failed without a message of its own; the caller reports it
};
struct MeasurementAnalysisOutcome {
    AnalysisStatus status = AnalysisStatus::Refused;
    std::vector<AnalysisMessage> messages; // to show, in order
    // A test-CD analysis refused for want of a calibration: the window
    // opens the test-CD calibration after the messages.
    bool needsCdCalibration = false;
};

// The whole analysis of variant `v` of `run`, whose recording `recording`
// describes (AudioModule::RecordBufferDescriptor()): the rules above, the
// extraction from the recording buffers, the program-wide writes listed at
// the top and the hand-over under the run's settings
// (RecordingSettingsScope). Messages of a failure: long full range "Error
// 1291" (extraction threw) and "Error 1290" (extraction refused), both
// Refused; the other variants Failed without a message. A hand-over
// failure with a message of its own is Refused with it, one without is
// Failed.
MeasurementAnalysisOutcome AnalyzeMeasurement(Variant v, const MeasurementRun& run,
                                              const AudioModule::RecordingDescriptor& recording);

// The analysis of the window's test-CD recording (run `cdRun`, recorded
// at `cdRate` Hz; record only, so the measurement is one-channel):
// NewMeasurementConfig's FromCD set to 1 and NewTestNumber raised by one
// first; refused with NoRecordingMessage unless the buffers hold that run
// with its 49152 frames; with "A calibration file for wireless data
// transfer must be made before a measurement can be taken" (a notice, and
// needsCdCalibration) while no test-CD calibration is loaded; "error 1029"
// (processing threw), "error 3249" (overflow) or "error 1017" (any other
// refusal of the processing). Then the SPL levels it measured, SampleDelay
// 0, NewMeasurementConfig's TwoChannel and FileAverage 0, and the test-CD
// hand-over at 44100 Hz, one channel, whatever the card ran at; its
// failure gives its message and its second one. Never Failed.
MeasurementAnalysisOutcome AnalyzeTestCdMeasurement(const AudioModule::RecordingDescriptor& recording,
                                                    AudioModule::RunId cdRun, std::int32_t cdRate);

// The globals a new window reads in its LoadFromBuffers and FixFormInfo
// (SampleFrequency, DownSampleFactor, NewMeasurementConfig's
// TestSignalDistribution and TwoChannel), set to what the recording was
// made with for the time of the hand-over and put back afterwards, so a
// control changed since the run does not reach the window.
class RecordingSettingsScope {
public:
    explicit RecordingSettingsScope(const MeasurementRun& run);
    ~RecordingSettingsScope();
    RecordingSettingsScope(const RecordingSettingsScope&) = delete;
    RecordingSettingsScope& operator=(const RecordingSettingsScope&) = delete;

private:
    std::int32_t m_rate, m_factor, m_kind, m_twoChannel;
};

} // namespace Acquisition
