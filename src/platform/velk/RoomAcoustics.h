#pragma once
// The pieces of the virtual room that make it behave like a real room and a
// real loudspeaker and microphone: low-frequency room modes, a fractional
// acoustic delay, the band limit of the loudspeaker-microphone path, and the
// noise seed of a run. Each works on a path's response h (taps at the run's
// rate, h[0] at the start of the play-to-record path) before the room's
// level scaling. Plain functions, no state; internal to the audio library.

#include <cstdint>
#include <vector>

namespace Velk {

// One room mode: a decaying sinusoid that starts with the direct sound, in
// phase with it, so its resonance adds to the direct sound at its frequency.
struct RoomMode {
    double frequencyHz = 42.0; // 10 .. 500
    double decaySeconds = 0.6; // its own T60, 0.05 .. 5
    double levelDb = 6.0;      // peak of its resonance above the direct sound's flat response, -40 .. +30
    bool operator==(const RoomMode&) const = default;
};

// Adds each mode as A r^n cos(2 pi f n / rate) from tap `from` on, r the
// decay of its T60 and A chosen so that the mode's resonance peak
// (A tau rate / 2, tau = T60 / ln 1000) stands levelDb above 1, the
// direct sound's level; h grows to hold the mode until it is 90 dB down.
void AddRoomModes(std::vector<double>& h, int from, const std::vector<RoomMode>& modes, int rateHz);

// Delays h by a fraction of a sample, 0 <= fraction < 1, by band-limited
// interpolation (a Blackman-windowed sinc of 32 zero crossings each side):
// the result is h convolved with that kernel, so tap k moves to k +
// fraction. h grows by 32 taps; taps that would fall before 0 are dropped
// (a delay under 32 samples loses a little of the kernel's lead).
// fraction 0 leaves h unchanged.
void DelayByFraction(std::vector<double>& h, double fraction);

// The loudspeaker and microphone path's band limit: a second-order
// Butterworth high-pass at highPassHz and low-pass at lowPassHz (bilinear
// transform), run causally over h as a real transducer would, h grown by
// the ringing of the lower corner that is set (8 periods of highPassHz, or
// of lowPassHz without a high-pass). Each filter that is set applies on its
// own: a low-pass alone, a high-pass alone, or both. A corner at or below 0
// or at or above rate / 2 leaves that side open.
void ApplyBandLimit(std::vector<double>& h, double highPassHz, double lowPassHz, int rateHz);

// The noise seed of a run: a fixed seed (not 0) as it stands; seed 0 draws
// a new realisation from the run number (a scrambled counter, never 0).
std::uint32_t RunNoiseSeed(std::uint32_t seed, std::uint32_t runNumber);

// Where a program run's run numbers start, drawn once per program run by
// its room (std::random_device mixed with the clock): with noise seed 0,
// two program runs then differ in their noise as two sessions with a real
// card do, instead of repeating one sequence from a counter that restarts.
// Each call draws anew.
std::uint32_t DrawProgramRunNumberBase();

} // namespace Velk
