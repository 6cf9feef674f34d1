#pragma once
// How loud a response records the program's test signals: the level of a
// measured room. A measured response carries any amount of reverberant
// energy and any room modes, so its level is set from what it does to the
// signals the program plays, not from a rule of thumb: the maximum-length
// sequences and the pink sweeps, long and short, full range and low
// frequency (the eight measurement kinds), each at its played peak of
// 15000. Internal to the audio library; no state but a memo.

#include <array>
#include <vector>

namespace Velk {

// The measurement kinds, in the order of TestSignalRecordingPeaks.
enum class TestSignalKind {
    LongMls,
    ShortMls,
    LongLowMls,
    ShortLowMls,
    LongSweep,
    ShortSweep,
    LongLowSweep,
    ShortLowSweep,
};
inline constexpr int TestSignalKindCount = 8;

// The largest |sample| of each kind's steady-state recording through h
// (taps at rateHz; the signal played periodically, as the measurements
// play it for longer than a period, so the recording is the circular
// convolution of one period with h), in sample units: a single tap of 1
// gives 15000 for every kind. The signals are those the program builds
// (the same sequences and sweep synthesis), periodic rather than cut to
// the play buffers, which changes a peak by a few per cent at most.
// An empty h or a rate that is not positive gives zeros. Memoised for the
// last few responses; safe to call from several threads.
std::array<double, TestSignalKindCount> TestSignalRecordingPeaks(const std::vector<double>& h, int rateHz);

// The largest of them.
double LoudestTestSignalRecording(const std::vector<double>& h, int rateHz);

} // namespace Velk
