#pragma once
// Gate windows and the shared conventions of the signal-processing library's
// gated analyses. Internal to the library (not part of Dovrin.h).
//
// A gate is anchored on the impulse peak: it starts kLeadSeconds (2 ms)
// before the peak, rises over that lead with the rising half of the chosen
// window, and falls over the gate time with the falling half, so the window
// is 1 at the peak and a Dirac at the peak passes unchanged whatever the
// type. The rectangular gate is flat over the same span. Outside the span the
// window is 0.
//
// Gate type codes: 1 Hamming, 2 Hann ("Hanning"), 3 Bartlett, 4 Blackman,
// 5 Blackman-Harris (4-term, -92 dB side lobes), 6 rectangular. Any other
// code is treated as rectangular: no shaping is the neutral choice.
//
// Pure functions; thread-safe.

#include <cstdint>

namespace Dovrin::gates {

// Length of every 16-bit impulse array the callers pass (indices 0..262144);
// no gated analysis reads outside it, samples beyond count as 0.
inline constexpr int kSampleCount = 262145;

// Lead of every gate before the impulse peak, seconds.
inline constexpr double kLeadSeconds = 0.002;

// Floor of every level conversion, dB (an amplitude of 1e-15, a power of
// 1e-30): silence reads this, never -inf.
inline constexpr double kFloorDb = -300.0;

enum GateType : int {
    Hamming = 1,
    Hann = 2,
    Bartlett = 3,
    Blackman = 4,
    BlackmanHarris = 5,
    Rectangular = 6,
};

// Nearest integer, halves to even (the library's only rounding rule).
int roundHalfEven(double x);

// Window shape at u in [-1, 1], u = 0 at the centre (the peak), |u| = 1 at
// the edges; 0 for |u| > 1. Symmetric in u.
double shape(int type, double u);

// Gate value at time t seconds relative to the peak, for a lead of leadSec
// before it and a fall of gateSec after it (both >= 0). 1 at t = 0; at the
// span's edges the window's edge value (Hamming 0.08, others 0, rectangular
// 1); 0 outside [-leadSec, gateSec] (a few ns of tolerance keep the edges
// exact on sample grids).
double value(int type, double tSec, double leadSec, double gateSec);

// The same on a sample grid: k samples from the peak, lead and fall in
// samples. Equal to value(type, k, lead, fall) with unit time.
double sampleValue(int type, int k, int leadSamples, int fallSamples);

// Lead in samples at a rate (Hz): round(0.002 * rate).
int leadSamples(int rateHz);

// Fall in samples for a gate of gateMs at a rate: round(gateMs * rate / 1000),
// 0 for a gate that is not positive or not finite, at most kSampleCount.
int fallSamples(double gateMs, int rateHz);

// Level in dB of an amplitude (20 lg |a|) and of a power (10 lg p), floored
// at kFloorDb.
double amplitudeDb(double amplitude);
double powerDb(double power);

} // namespace Dovrin::gates
