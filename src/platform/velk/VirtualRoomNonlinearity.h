#pragma once
// Inside the virtual room: the loudspeaker's memoryless nonlinearity and
// coloured input noise (settings in VirtualRoom.h). Both are off by
// default, and then the room renders exactly as without them.

#include "platform/velk/VirtualRoom.h"

#include <cstdint>
#include <vector>

namespace Velk::RoomDetail {

// True when a2 = a3 = 0: output channel 1 goes to the room unchanged.
bool IsLinearLoudspeaker(const VirtualRoomSettings& s);

// What the loudspeaker radiates for samples x[0 .. n-1], in 16-bit units:
// 32768 (u + a2 u^2 + a3 u^3) with u = x / 32768.
std::vector<double> DriveLoudspeaker(const VirtualRoomSettings& s, const std::int16_t* x, int n);

// True when the slope is 0 (white noise, drawn sample by sample as before).
bool IsWhiteNoise(double slopeDbPerOctave);

// `count` samples of Gaussian noise whose power density falls (or rises) by
// `slopeDbPerOctave` per octave above 20 Hz and is flat below, scaled to
// an rms of exactly `rms` over the samples. Deterministic for a seed.
std::vector<double> ColouredNoise(std::uint32_t seed, double rms, double slopeDbPerOctave, int rate, int count);

} // namespace Velk::RoomDetail
