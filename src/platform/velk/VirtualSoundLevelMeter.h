#pragma once
// The sound-level meter of the virtual room: what a meter beside the
// microphone would read during a recording, for the SPL calibration.
//
// It reads the microphone path's signal before the input noise is added,
// from recorded frame 10000 on (the stretch the SPL analyses measure):
// reading = sensitivity + 20 lg(rms / (32767 / sqrt 2)) dB SPL, so a
// full-scale sine reads the sensitivity. A recording of 10000 frames or
// fewer, or silence, gives no reading. The observer (the frame's status
// bar) is told each new reading on the user-interface thread.

#include <QString>

#include <functional>
#include <vector>

namespace Velk {

struct SoundLevelMeterReading {
    bool valid = false;
    double dbSpl = 0.0;
};

// dB SPL of a full-scale sine; default 110.
double SoundLevelMeterSensitivity();
void SetSoundLevelMeterSensitivity(double dbSpl);

// The last reading.
SoundLevelMeterReading LastSoundLevelMeterReading();
// "Sound level meter: 94.3 dB SPL" (one decimal, '.'), or "" for none.
QString SoundLevelMeterText(const SoundLevelMeterReading& reading);

// Called with each new reading; empty to stop.
void SetSoundLevelMeterObserver(std::function<void(const SoundLevelMeterReading&)> observer);

// Inside the virtual room: the microphone path of one recording, z[k]
// being recorded frame k + latency, times `gain` (the card's playback
// gains: a louder loudspeaker is louder at the meter too).
void ObserveMicrophonePath(const std::vector<double>& z, long latency, int recordCount, double gain = 1.0);

} // namespace Velk
