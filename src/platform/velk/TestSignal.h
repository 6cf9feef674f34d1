#pragma once
// The swept test signal of the audio library: pure computation, no device
// and no Qt, so the analyses can rebuild the deconvolution reference
// exactly as it was played.

#include <cstdint>
#include <vector>

namespace Velk {

// One period of a swept sine into output[0 .. period-1], synthesised in the
// frequency domain (Mueller and Massarani) so that the period repeats
// seamlessly and its spectrum is exactly the one designed:
// - Sweep law: exponential. The group delay, the sample at which frequency
//   f sounds, is SweepTimeOfFrequency(f, ...) below: from 1 % of the period
//   to 99 % of it, rising by the same time for every octave, from half an
//   octave below startHz (a raised-cosine fade-in over that half octave) to
//   a sixth of an octave above endHz (fade-out), the latter capped at
//   rateHz / 2. Nothing is put outside that band, DC and Nyquist included.
// - Level: the power spectrum of the period follows dbTable: point i is the
//   level in dB at i * rateHz / (2 lastIndex) Hz (the grid of the 16385
//   points of PowerSpectralDensity), linear in dB between points, held at
//   the ends; only differences count; a value that is not finite counts as
//   silence there. A flat table gives a white spectrum,
//   whose time envelope rises 3 dB per octave along the sweep; a null table
//   or lastIndex < 1 counts as flat.
// - Peak: the samples are scaled so that the largest magnitude is
//   `amplitude` (clamped to 0..32767), rounded half to even.
// - Equal arguments give bit-identical samples.
// Units: period in samples, amplitude in sample units, rateHz in Hz, start
// and end in Hz. A period below 16, a rate that is not positive, or a band
// that is empty once startHz is kept above 0 and endHz at most rateHz / 2
// give a period of zeros (period <= 0 writes nothing). The work arrays are
// allocated per call; safe to call from several threads at once.
void BuildTestSignal(const float* dbTable, std::int32_t lastIndex, std::int16_t* output, std::int32_t period,
                     std::int32_t amplitude, std::int32_t rateHz, float startHz, float endHz);

// The sweep law of BuildTestSignal for the same arguments: the sample (from
// the period's start, fractional) at which frequency hz sounds. Below the
// swept band it is the start (1 % of the period), above it the end (99 %).
// A second harmonic therefore arrives SweepTimeOfFrequency(2f) -
// SweepTimeOfFrequency(f) samples before its fundamental in a deconvolved
// response, the same for every f. Returns 0 for arguments that build zeros.
double SweepTimeOfFrequency(double hz, std::int32_t period, std::int32_t rateHz, float startHz, float endHz);

// Bits 0..lastBit (0 or 1) of the program's maximum-length sequence of
// `order` 18, 15, 12 or 10: bits 0..order-1 are 1, every later bit n the
// exclusive-or of bits n-7 and n-18 (order 18); n-2, -4, -6, -7, -8, -11,
// -12 and -15 (15); n-3, -4, -7 and -12 (12); n-7 and n-10 (10). Each
// repeats with period 2^order - 1. Another order, or lastBit < order,
// gives an empty vector.
std::vector<std::int16_t> MaximumLengthSequenceBits(std::int32_t order, std::int32_t lastBit);

} // namespace Velk
