/*
 * Holds one process-wide mixer state, clamping every volume to 0 .. Full when set, and turns it
 * into linear gains: play is Master times PCM, or zero when muted; record is Capture times the
 * chosen source's volume, or zero when capture is off.
 */
#include "platform/velk/VirtualCard.h"

#include <algorithm>

namespace Velk {

namespace {

VirtualCardState& cardState()
{
    static VirtualCardState state;
    return state;
}

double Amplitude(int volume)
{
    return static_cast<double>(volume) / VirtualCardState::Full;
}

} // namespace

VirtualCardState CurrentVirtualCard()
{
    return cardState();
}

void SetVirtualCard(const VirtualCardState& state)
{
    VirtualCardState s = state;
    for (int* v : {&s.master, &s.pcm, &s.capture, &s.line, &s.mic})
        *v = std::clamp(*v, 0, VirtualCardState::Full);
    cardState() = s;
}

VirtualCardGains GainsOf(const VirtualCardState& s)
{
    VirtualCardGains g;
    // Example: master 32767 with pcm 65535 gives a play gain of about 0.5.
    g.play = s.masterMute ? 0.0 : Amplitude(s.master) * Amplitude(s.pcm);
    const bool line = s.source == VirtualCardState::Source::Line;
    g.signal = line ? 1.0 : 0.0;
    g.record = s.captureOn ? Amplitude(s.capture) * Amplitude(line ? s.line : s.mic) : 0.0;
    return g;
}

} // namespace Velk
