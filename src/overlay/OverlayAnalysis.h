#pragma once
// The six analyses that turn one measurement's impulse pair into one curve
// per overlay view, through the signal-processing library. They run in the
// order Impulse, Linear, EnergyTime, LowFrequency, Phase, Log, each with the
// curve's title, and append to the view's set of the overlay.
//
// The overlay's own rules, where they differ from the measurement window's
// recalculations: the phase transform order is 11 at full rate; no
// low-frequency removal on the linear curve; the psycho-acoustic reference
// is always taken; above a down-sample factor of 1 the linear curve is a
// flat -500 dB and the energy-time curve the down-sampled one whatever the
// flags; a low-frequency gate above 500 ms is cut to 500 in the settings
// themselves (so the overlay file keeps it); levels are cut to thousandths
// after normalising to 100.
//
// Curve numbering: before measurement n's curve enters a set that holds
// fewer than n - 1 curves, empty records (no points) titled as the
// measurements they stand for fill the gap.
//
// Threads: an analysis uses only its input, its set and the work set the
// input names (x values, levels, staging curve, library workspace), so
// inputs with different work sets may be analysed on different threads at
// once. The impulse curve and the psycho-acoustic curve take the gate time
// the staging curve holds from the set's previous use (the analyses do not
// set it), so a caller that wants those records to match an earlier run's
// gives the analyses the same work set in the same order; an add of a curve
// (OverlayDocument) gives them the interface thread's, shared with the
// measurement windows' analyses there.
// A failure of the library (an exception) passes to the caller.

#include "document/CurveRecord.h"
#include "document/MeasurementConfig.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace Analysis {
struct WorkArrays;
} // namespace Analysis

namespace Overlay {

struct AnalysisInput {
    std::span<const std::int16_t> system;    // 441001 samples
    std::span<const std::int16_t> reference; // 441001 samples
    // OverlayConfig; the low-frequency analysis may cut LowFreqGateTime.
    MeasurementConfig* config = nullptr;
    std::int32_t fs = 44100; // OverlaySampleFrequency, Hz
    std::int32_t dsf = 1;    // OverlayDownSampleFactor
    std::int32_t splCalibrated = 0;
    float averageSPL = 0.0f;    // dB, 1-10 kHz
    float lowAverageSPL = 0.0f; // dB, 100-150 Hz
    // Applied when config->MicCalibrated is 1; nullptr applies none.
    const MicCalibrationTable* calibration = nullptr;
    std::int32_t sequentialTrue = 0;
    // The measurement the curves belong to (1..8), and the titles of the
    // earlier ones (the impulse set) for the records that fill a gap.
    std::int32_t measurement = 1;
    std::span<const CurveRecord> earlierTitles;
    // The work set the analyses use; nullptr stands for the interface
    // thread's (Analysis::InterfaceWork).
    Analysis::WorkArrays* work = nullptr;
};

// Each appends at most one curve (the fractional-octave analysis one per
// set flag, which SetOverlayConfiguration keeps at one).
void OverlayImpulse(const AnalysisInput& in, std::span<CurveRecord> set, const std::string& title);
void OverlayLinearFrequency(const AnalysisInput& in, std::span<CurveRecord> set, const std::string& title);
void OverlayETC(const AnalysisInput& in, std::span<CurveRecord> set, const std::string& title);
// Ends without a curve when CheckGateTime refuses the analysis span.
void OverlayLF(const AnalysisInput& in, std::span<CurveRecord> set, const std::string& title);
void OverlayPhase(const AnalysisInput& in, std::span<CurveRecord> set, const std::string& title);
// Also sets the fractional-octave view title in `logTitle`.
void OverlayLog(const AnalysisInput& in, std::span<CurveRecord> set, const std::string& title, std::string& logTitle);

} // namespace Overlay
