#pragma once
// From a test-CD recording to an aligned impulse: the one core behind the
// acquisition window's test-CD analysis and the measurement window's
// sequential test-CD take. A test CD plays its track on the player's own
// clock with no loop-back reference, so the recording is resampled to the
// player's clock by the calibrated pilot (19000 Hz against what the card
// measured), a 48 kHz recording is brought to 44100 Hz, and one period is
// divided by one period of the reference track recorded at calibration.
//
// The track is periodic (32768 samples at 44.1 kHz) and recorded at any
// phase, so the division runs over one whole period of each, circularly,
// exactly where the track has energy (Dovrin::CompensatePeriod); a
// different phase only rotates the impulse, which the alignment then puts
// 50 ms in. The period is taken 64 samples in, past the run-in of the
// resampling (the callers' shift by 25 drops only the first pass's).
//
// Plain core, no window and no message: the callers turn the status into
// their own numbered messages. Runs on the user-interface thread.

#include "acquisition/CdCalibration.h"
#include "acquisition/Extraction.h"

#include <cstdint>

namespace Acquisition {

// Peak the compensation scales the impulse to (30000, the synthetic
// reference's level); a test raises it above 32767 to make the overflow
// the callers must refuse happen.
inline float TestCdCompensationPeak = 30000.0f;

struct TestCdParameters {
    // First recorded frame used: 0 for the analysis, 50 for the sequential
    // take.
    std::int32_t firstFrame = 0;
    std::int32_t sampleRate = 44100; // of the recording: 44100 or 48000
    // Where the alignment puts the peak, samples at 44100 Hz.
    std::int32_t alignOffset = 2205;
    // Analysis: after the clean-up, periods 1 and 2 become copies of
    // period 0 and the reference becomes a single spike of 30000 at 2205.
    // Sequential take: the reference stays the shifted reference track.
    bool newMeasurement = true;
    // SPL of the recording (analysis only): the 1-10 kHz and 100-150 Hz
    // bands of its first 32768 samples, as the short full-range analysis.
    SplCalibration spl;
    float compensationPeak = TestCdCompensationPeak;
};

struct TestCdResult {
    enum class Status { Ok, NoCalibration, Overflow, BadRate };
    Status status = Status::Ok;
    bool averageSplSet = false;
    bool lowAverageSplSet = false;
    float averageSPL = 0.0f;
    float lowAverageSPL = 0.0f;
    bool ok() const { return status == Status::Ok; }
};

// recording: the microphone channel, `frames` recorded frames (later ones
// count as 0). system / reference: at least 262145 elements each. On Ok
// system[0 .. 98303] holds three periods of the impulse (the sequential
// take: only period 0 aligned and cleaned, periods 1 and 2 the compensated
// ones), peak at alignOffset, and everything from 98304 on is 0. On a
// refusal nothing is written (the arrays are only touched once the
// compensation has fitted). `calibration` is the one in force; `loaded`
// its flag.
TestCdResult ProcessTestCdRecording(const float* recording, std::int32_t frames, const TestCdParameters& parameters,
                                    const CdCalibration& calibration, bool loaded, std::int16_t* system,
                                    std::int16_t* reference);

// "/work/NewTest_ 7.CD.zyl".
QString NewTestCdName(const QString& startDirectory, std::int32_t testNumber);

} // namespace Acquisition
