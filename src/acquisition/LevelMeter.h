#pragma once
// The acquisition window's input-level read-out and waveform traces,
// computed from the recording buffers without a widget: the peak level of
// a channel in dB re the test signals' amplitude 15000, its verdict and
// colours, and the samples a trace draws.
//
// Only the frames of the run just made are read: the recording buffers
// keep an older, longer run's samples past them, which must neither raise
// the level shown nor appear in the trace.

#include <QString>

#include <cstdint>
#include <vector>

namespace Acquisition {

enum class LevelVerdict { OverLoad, Ok, Low };

struct LevelReading {
    float levelDb = 0.0f; // 20 lg((peak + 0.00001) / 15000)
    LevelVerdict verdict = LevelVerdict::Low;
    QString boxText;            // the level box
    QString caption;            // "Over Load !", "Level OK " or "Level Low"
    std::int32_t boxColour = 0; // background, 0x00BBGGRR
    std::int32_t captionColour = 0;
};

// Largest |sample| of samples[first .. last] (inclusive), both clamped to
// the frames 0 .. frames-1 of the run; 0 when nothing remains.
float ChannelPeak(const float* samples, std::int32_t frames, std::int32_t first, std::int32_t last);

// The level in dB of a peak (32-bit float).
float PeakLevelDb(float peak);

// Two-channel read-out of one channel. The box text is the level cut
// toward zero to one decimal with its sign place (" 0", "-14.9", "-.3");
// `plainLowText` (channel 2) writes a "Level Low" text as plain number
// text instead ("-183.5", "-0.3"), with '.' as well in every locale.
// Over 0 dB: red box, red "Over Load !"; -15 .. 0 dB: grey box, green
// "Level OK "; below -15 dB: grey box, white "Level Low".
LevelReading TwoChannelReading(float peak, bool plainLowText);

// Single-channel read-out: n = the level rounded half to even; " + " and n
// with its sign place above 0 dB, else " - " and |n| with its sign place
// (" -  184" for silence); verdicts and colours as above.
LevelReading SingleChannelReading(float peak);

// The samples a trace draws: element k is samples[(k + 1) step] for
// columns k = 0 .. columns-1 (picture columns 1 .. columns), stopping at
// the last frame of the run.
std::vector<float> TraceSamples(const float* samples, std::int32_t frames, std::int32_t step, std::int32_t columns);

} // namespace Acquisition
