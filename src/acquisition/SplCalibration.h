#pragma once
// The SPL calibration state and what OK of the calibration window stores.
// The calibration ties the band levels of a recording of the short
// full-range test signal (1-10 kHz and 100-150 Hz) to the level a sound
// level meter showed; every later analysis refers its own band levels to
// them (Extraction.h, TestCdAnalysis.h, the sequential takes).
//
// The calibration measures the stretch the analyses measure: 32768
// samples of the microphone from recorded frame 10000 on, past the
// latency and the room's build-up, in one- and two-channel mode alike.
//
// Plain core over the globals (HandOver.h, AcquisitionState.h,
// TestSignals.h); user-interface thread.

#include "acquisition/Extraction.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace Acquisition {

// First recorded frame the calibration and the short analyses measure.
inline constexpr int SplFirstFrame = 10000;

// The calibration in force (SPLCalibrated and the stored levels), as the
// analyses refer to it.
SplCalibration SplCalibrationInForce();

// What a sound-level meter shows, in dB SPL: the readings a calibration
// takes. Anything else is a typing slip, and stored it would shift every
// later measurement's SPL by as much.
inline constexpr int SplReadingMinDb = 20;
inline constexpr int SplReadingMaxDb = 160;

// The meter value as typed (Module1::ReadNumber): a number from 20 to 160.
bool ParseSplText(const QString& text, float* value);

// The warnings OK shows, in order, for a text that is (not) such a number
// and a recording that was (not) processed; empty when it may store. The
// closing "incomplete" warning is left out while a calibration stays in force.
QStringList SplStoreWarnings(bool numeric, bool recorded, bool calibrationInForce = false);

// Stores the calibration from the microphone recording (recording[0 ..
// frames-1], later frames count as 0): CalibrationBandLevel[0] and
// CalibrationLowBandLevel[0] from frame 10000 on (the low band plus the
// kind's low-band correction, TestSignalKinds.h; for a kind without one,
// the noise-shaped sweep, derived from the short signals, B - A + band - 3),
// CalibrationSPL := splValue, and
// SPLCalibrated and NewMeasurementConfig.SPLCalibratedFlag := 1.
void StoreSplCalibration(const float* recording, std::int32_t frames, std::int32_t sampleRate, std::int32_t signalType,
                         float splValue);

// Reset and a played calibration start end the calibration with
// Zyl::EndSplCalibration (TestSignals.h): both flags 0, levels kept.

} // namespace Acquisition
