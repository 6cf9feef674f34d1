#pragma once
// The audio library's power spectrum of a recording, the input of the
// noise-shaped test signal.

#include <cstdint>

namespace Velk {

// Power spectrum of samples[0 .. count-1] (16-bit sample units) into
// output[0 .. 2^order], in dB re 1 (16-bit unit)^2.
//
// order: the base-2 logarithm of the last bin written; the transform has
//   2^(order + 1) points, so bin i lies at i * rate / 2^(order + 1) Hz
//   (callers pass 14: 32768 points, bins 0 .. 16384). Orders outside
//   1 .. 20 write nothing.
// floorDb: the depth of the floor; no bin reads below -floorDb dB, and
//   all-zero input reads -floorDb everywhere (callers pass 200). Values
//   below 1 are taken as 1.
//
// The power is one-sided and per bin, not per Hz (no rate is given): the
// mean of |X_i|^2 over half-overlapping Hann-windowed segments of the
// transform length, scaled so that the bins of a stationary signal sum to
// its mean square. White noise of rms s reads 10 lg(s^2 / 2^order) in
// every bin but the first and last; a sine of amplitude A gives A^2 / 2
// summed over its peak +-3 bins. A recording shorter than one segment is
// padded with zeros (its reading is low by the missing share). No rate,
// no allocation beyond the transform; call from one thread at a time per
// output array.
void PowerSpectralDensity(const float* samples, std::int32_t count, float* output, std::int32_t order,
                          std::int32_t floorDb);

} // namespace Velk
