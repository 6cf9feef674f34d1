#pragma once
// From a play-and-record run to a pair of aligned impulse responses: the
// 16-bit conversion of both recorded channels, the dropping of the
// run-in, the SPL of the measurement when the SPL calibration applies,
// the deconvolution (fast Hadamard transform for a maximum-length
// sequence, spectral division for the sweeps), for low frequency the
// 100 Hz filter and the 64-fold decimation, the alignment and the
// microphone-to-reference delay.
//
// Plain core: no window, no message. The acquisition window, the overlay
// measurement and the sequential one-shots call it with their own
// parameters; what they do with the result (a new window, their own SPL
// fields, the active window) stays theirs.
//
// Work arrays: MLSWork and TwoPeriodSignal are overwritten (the play
// buffers are not); DistributionTable is read for the sweep reference.
// Runs on the user-interface thread, which owns those globals.

#include <QString>

#include <cstdint>

namespace Acquisition {

// One per signal length and bandwidth.
enum class Variant { LongFullRange, ShortFullRange, LongLowFrequency, ShortLowFrequency };

// Long or short signal at down-sample factor 1 (full range) or 64 (low
// frequency; any factor above 1 counts as low frequency).
Variant VariantFor(bool longSignal, std::int32_t downSampleFactor);
bool IsLowFrequency(Variant v);
bool IsLong(Variant v);
// Frames played and recorded: 393216, 49152, 393216, 98304.
std::int32_t RecordCount(Variant v);
// Deconvolution points M, the impulse length the window gets: 262144,
// 32768, 4096, 1024 (samples at SampleFrequency / DownSampleFactorOf).
std::int32_t ImpulseLength(Variant v);
// 1 or 64.
std::int32_t DownSampleFactorOf(Variant v);
// Samples the alignment keeps ahead of the impulse:
// round(rate 0.05 / factor): 2400 / 2205 full range, 38 / 34 low frequency.
std::int32_t PreSamples(Variant v, std::int32_t sampleRate);

// Microphone-to-reference delay from the aligned positions (element 3
// microphone, element 2 reference, in samples of the decimated rate for
// low frequency) and the offset D by which more samples were dropped from
// the microphone than from the reference (full rate): full range
// micPos - refPos + D; low frequency round-half-even(micPos - refPos +
// D / 64), so the result counts samples at rate / 64, positive when the
// microphone arrives later.
std::int32_t SampleDelayOf(Variant v, std::int32_t micPosition, std::int32_t referencePosition);
// The same with the offset D given.
std::int32_t SampleDelayOf(Variant v, std::int32_t micPosition, std::int32_t referencePosition, std::int32_t offsetD);

// The SPL calibration a measurement is referred to.
struct SplCalibration {
    bool calibrated = false;
    float calibrationSPL = 0.0f;          // dB SPL of the calibrator
    float calibrationBandLevel = 0.0f;    // dB, 1-10 kHz, 32768 points
    float calibrationLowBandLevel = 0.0f; // dB, 100-150 Hz
};

struct ExtractionParameters {
    Variant variant = Variant::LongFullRange;
    std::int32_t sampleRate = 48000; // Hz of the run
    std::int32_t signalType = 0;     // a TestSignalKind
    // Frames of the run in the recording arrays; later elements are taken
    // as 0 (they hold an older, longer run). 0: RecordCount(variant).
    std::int32_t recordedFrames = 0;
    SplCalibration spl;
    // The overlay measurement's variants: the short low-frequency SPL is
    // measured from the recording's first sample, and the long
    // low-frequency correction is 10 lg(64 x 4096 / 32768).
    bool overlayTwin = false;
    // Reference samples dropped ahead of the period, 0 for the variant's
    // own (the sequential full-range take drops 6000 against the
    // microphone's 10000, D = 4000); the delay uses the offset D that
    // results. Only the short full-range variant takes another value.
    std::int32_t referenceDrop = 0;
};

struct ExtractionResult {
    enum class Status {
        Ok,
        ConversionOverflow, // a recorded value outside the 16-bit range
        BadParameters,      // a rate that is not positive or an unknown kind
    };
    Status status = Status::Ok;
    std::int32_t micPosition = 0; // where the alignment found them
    std::int32_t referencePosition = 0;
    std::int32_t sampleDelay = 0; // see SampleDelayOf
    // SPL, only when the calibration applies; full range sets both, low
    // frequency only the low band.
    bool averageSplSet = false;
    bool lowAverageSplSet = false;
    float averageSPL = 0.0f;        // dB SPL, 1-10 kHz
    float lowAverageSPL = 0.0f;     // dB SPL, 100-150 Hz
    float measuredBandLevel = 0.0f; // dB, what the level function read
    float measuredLowBandLevel = 0.0f;

    bool ok() const { return status == Status::Ok; }
};

// Turns the recording (microphone and reference, float in 16-bit units,
// at least RecordCount + 1 elements each, only read) into the impulse
// pair micImpulse / referenceImpulse (441001 elements each): on success
// elements 0 .. M-1 hold the aligned impulses, with their peaks
// PreSamples in, and everything from M to 441000 is 0. On a conversion
// overflow nothing after the conversion has run and the impulses hold the
// saturated samples. The sweep reference is rebuilt from the current
// DistributionTable and sampleRate, so they must be those the recording
// was played with.
ExtractionResult ExtractImpulses(const float* micRecording, const float* referenceRecording,
                                 const ExtractionParameters& parameters, std::int16_t* micImpulse,
                                 std::int16_t* referenceImpulse);

// Round trips (play-to-record frames) and the short full-range
// measurement: its reference window starts 5000 frames into the recording,
// so a round trip beyond that cuts the start of the played period out of
// the window and the reference impulse falls outside it; from 4000 frames
// on the microphone's own acoustic delay and room response are squeezed
// too. The long and low-frequency variants drop 25000 frames and more.
inline constexpr std::int32_t ShortFullRangeLatencyMarginFrames = 5000;
inline constexpr std::int32_t LatencyWarningFrames = 4000;
// True when a run of variant v with this round trip cannot be analysed.
bool LatencyOutsideWindow(Variant v, std::int32_t latencyFrames);
// What the user is told of a round trip above LatencyWarningFrames (empty
// at or below it).
QString LatencyWarning(std::int32_t latencyFrames);

// The names of new measurement windows: StartDirectory joined with
// "NewTest_", the number with its sign place (a blank; never negative)
// and ".zyl", or ".LF.zyl" for low frequency:
// "/work/NewTest_ 7.zyl", "/work/NewTest_ 8.LF.zyl".
QString NewMeasurementName(const QString& startDirectory, std::int32_t testNumber, bool lowFrequency);
// The rule behind it for other kinds of new window: StartDirectory joined
// with `prefix`, the number with its sign place and `suffix`
// ("Averaged file_", 7, ".AVG.zyl" gives "/work/Averaged file_ 7.AVG.zyl").
QString MeasurementName(const QString& startDirectory, const QString& prefix, std::int32_t testNumber,
                        const QString& suffix);

} // namespace Acquisition
