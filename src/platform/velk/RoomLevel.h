#pragma once
// How loud a response records the program's test signals: the level of a
// measured room. A measured response carries any amount of reverberant
// energy and any room modes, so its level is set from what it does to the
// signals the program plays, not from a rule of thumb: every kind of the
// test-signal table whose shape the library knows, long and short, full
// range and low frequency, each at its played peak. Internal to the audio library; no state but a memo.

#include "platform/velk/TestSignal.h"

#include <array>
#include <vector>

namespace Velk {

// The signals the room is levelled by: every variant of every kind of the
// test-signal table (TestSignal.h) whose spectrum shape the library knows,
// so not the noise-shaped sweep, whose shape is the recorded noise. In
// table order, each kind's variants in their order.
constexpr int RoomLevelledKindCount()
{
    int n = 0;
    for (const TestSignalDesign& d : kTestSignalDesigns)
        n += d.shape != SpectrumShape::Recorded ? 1 : 0;
    return n;
}
inline constexpr int TestSignalKindCount = RoomLevelledKindCount() * SignalVariantCount;

// The largest |sample| of each signal's steady-state recording through h
// (taps at rateHz; the signal played periodically, as the measurements
// play it for longer than a period, so the recording is the circular
// convolution of one period with h), in sample units: a single tap of 1
// gives 15000 for every signal. The signals are those the program builds
// (the same sequences and sweep synthesis), periodic rather than cut to
// the play buffers, which changes a peak by a few per cent at most.
// An empty h or a rate that is not positive gives zeros. Memoised for the
// last few responses; safe to call from several threads.
std::array<double, TestSignalKindCount> TestSignalRecordingPeaks(const std::vector<double>& h, int rateHz);

// The largest of them.
double LoudestTestSignalRecording(const std::vector<double>& h, int rateHz);

} // namespace Velk
