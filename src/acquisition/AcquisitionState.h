#pragma once
// Program-wide state of the acquisition that several windows share: the
// SPL calibration's reference levels, the band levels of the measurement
// being analysed, the test-CD pilot and the alignment scratch. Plain data;
// everything here belongs to the user-interface thread.
//
// Defined inline so the acquisition, SPL and test-CD calibration, overlay
// and sequential windows see one definition without a library of its own.

#include <cstdint>
#include <vector>

namespace Module1 {

// 1 while the acquisition window's analyses may use the recording
// buffers (see RecPlayfrm); 0 or 1.
inline std::int32_t RecordingAvailable = 0;

// SPL calibration: the sound pressure level the calibrator produced (dB
// SPL) and the band levels the calibration measured with the 32768-point
// signal (dB re one sample unit squared, element 0 used): 1-10 kHz and
// 100-150 Hz.
inline float CalibrationSPL = 0.0f;
inline std::vector<float> CalibrationBandLevel(16, 0.0f);
inline std::vector<float> CalibrationLowBandLevel(16, 0.0f);

// Band levels of the measurement being analysed, element 0 written by the
// level function: 1-10 kHz and 100-150 Hz, dB.
inline std::vector<float> MeasuredBandLevel(16, 0.0f);
inline std::vector<float> MeasuredLowBandLevel(16, 0.0f);

// The test-CD calibration in force: the pilot tone frequency measured
// through the card, Hz (element 0), and the reference track as recorded
// and resampled (elements 0..441000; 0..36045 used, the rest 0).
// CDCalibrationLoaded is 1 while they hold a complete calibration; the
// test-CD analyses refuse to run while it is 0. See acquisition/CdCalibration.h.
inline std::vector<float> MeasuredPilotFrequency(16, 0.0f);
inline std::vector<std::int16_t> CDReferenceSignal(441001, 0);
inline std::int32_t CDCalibrationLoaded = 0;

// Scratch the alignment is given; it needs none of its own (see Dovrin).
inline std::vector<std::int32_t> AlignWorkBuffer(262145, 0);

} // namespace Module1
