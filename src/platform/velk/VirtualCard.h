#pragma once
// The virtual room's sound-card mixer: the controls a card puts between the
// program and its converters, as gains on the virtual room's paths.
//
// Output: Master and PCM volumes (0 .. 65535, linear amplitude: 65535 is
// x1) and Master's mute act on both outputs. Input: the capture source
// chooses Line (the room's two inputs) or Mic (not wired: silence), the
// chosen source's volume and the Capture volume and switch act on both
// inputs, the room's noise included. So a recording is
//   (room signal x play gain x [Line chosen] + noise) x record gain,
// rounded as the converter rounds. The start state (full volume, unmuted,
// capture on, Line) multiplies by exactly 1 and changes no recording.
//
// The mixer back end (platform/mixer) reads and writes this state; the
// room applies it from the next run on. User-interface thread only.

namespace Velk {

struct VirtualCardState {
    enum class Source { Line = 0, Mic = 1 };
    static constexpr int Full = 65535;

    int master = Full;
    bool masterMute = false;
    int pcm = Full;
    int capture = Full;
    bool captureOn = true;
    Source source = Source::Line;
    int line = Full;
    int mic = Full;
};

VirtualCardState CurrentVirtualCard();
// Volumes are clamped to 0 .. 65535.
void SetVirtualCard(const VirtualCardState& state);

struct VirtualCardGains {
    double play = 1.0;   // on both outputs
    double signal = 1.0; // 1 when Line is chosen, 0 for the unwired Mic
    double record = 1.0; // on both inputs, after the noise
};
VirtualCardGains GainsOf(const VirtualCardState& state);

} // namespace Velk
