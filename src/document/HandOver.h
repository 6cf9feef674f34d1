#pragma once
// The hand-over of a new measurement: what the acquisition (or the
// averaging) leaves in program-wide state for the measurement window it
// creates next, and the packing buffer measurement files are written and
// read through.
//
// A window's LoadFromBuffers takes the impulse pair over and clears it, so
// the buffers are empty again once a window has its data. The values are
// only valid between the analysis that sets them and that call.
//
// Defined inline here so every layer that hands over or takes over sees one
// definition without a library of its own.

#include "document/MeasurementConfig.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace Module1 {

// Impulse pair of the measurement just made: elements 0..441000; a window
// takes 0..262144 and clears them.
inline constexpr int HandOverImpulseLength = 441001;
inline std::vector<std::int16_t> MicImpulse(HandOverImpulseLength);
inline std::vector<std::int16_t> ReferenceImpulse(HandOverImpulseLength);

// Microphone-to-reference delay of that measurement, samples.
inline std::int32_t SampleDelay = 0;
// Positions of the impulses the alignment found; kept for the acquisition,
// not taken over by a window.
inline std::vector<std::int32_t> ImpulsePositions(16);

// 1 full range, 64 low frequency.
inline std::int32_t DownSampleFactor = 1;

// SPL calibration state and the last measurement's measured levels, dB.
inline std::int32_t SPLCalibrated = 0;
inline float RefAverageSPL = 0.0f;    // 1-10 kHz band
inline float RefLowAverageSPL = 0.0f; // 100-150 Hz band

// The loaded microphone calibration and the path it came from.
inline MicCalibrationTable MicCalibration{};
inline QString MicCalibrationPath;

// The packed impulse block of the measurement file last written: 176401
// 16-bit samples (see Zyl::PackImpulseBlock).
inline std::vector<std::int16_t> FileSampleBuffer(176401);

} // namespace Module1
