#pragma once
// Gated spectra and the frequency grid shared by the response, phase and
// smoothing functions. Internal to the signal-processing library.

#include "platform/dovrin/Fft.h"

#include <cstdint>

namespace Dovrin::spectrum {

// Largest point count an n-point function writes; larger n are cut here.
inline constexpr int kMaxPoints = 1 << 20;

// Transform size of an n-point function of a given order: 2^order (order
// clamped to 4..22), raised to the next power of two >= 2n when 2^order
// holds fewer than n bins below Nyquist, so the n points never pass
// rate / 2. Depends on nothing else, so every function called with the same
// (n, order) pairs its points by index.
int gridSize(int n, int order);

// x of point i on that grid: i * rate / N Hz (point 0 is DC).
double gridHz(int i, int rateHz, int transformSize);

// Where a gated analysis looks: the first sample of the window and the
// peak it is anchored on (start + the 2 ms lead), in samples.
struct GatePlacement {
    int start = 0;
    int lead = 0;
    int fall = 0;
    int peak() const { return start + lead; }
};

// Window start `start`, lead from the rate, fall from the gate time.
GatePlacement placeGate(int start, double gateMs, int rateHz);

// Fills fft.time() with samples[p.start .. p.peak() + p.fall] weighted by the
// gate and rotated so that the peak lands on index 0 (the lead wraps to the
// end of the buffer), so phases read relative to the peak; a span longer
// than the transform is cut at its end (and its lead to half the transform);
// samples outside 0..kSampleCount-1 count as 0. Then transforms forward.
// cutSize (0: the transform's size) sets where a long span is cut, so a
// finer transform of the same gate can see exactly the same samples.
// Returns the energy of the gated segment (sum of squares).
double gatedSpectrum(const std::int16_t* samples, const GatePlacement& p, int type, fftw::RealFft& fft,
                     int cutSize = 0);

} // namespace Dovrin::spectrum
