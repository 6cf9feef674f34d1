#pragma once
// Test-CD helpers of the signal-processing library that the declared
// library calls (Dovrin.h: ReSample, GetMaximumLevelFrequency,
// FindAndAlignCDImpulse, RemovePreExcitationNoise) build on, and the
// periodic compensation of a test-CD recording against its reference
// track. Plain C++, no Qt.

#include <cstdint>
#include <vector>

namespace Dovrin {

// Compensation of one period of a test-CD recording against one period of
// the reference track: circular spectral division of system[0 .. P-1] by
// reference[0 .. P-1], P = 2^order, exact (no regularisation) in every bin
// where the reference holds at least 1e-4 of its strongest bin's power
// (the band the track covers) and 0 elsewhere, so the response is flat
// where the track has energy and no noise is lifted where it has none. The
// band's edges are tapered (raised cosine over its lowest octave and its
// top twentieth) so the impulse does not ring far ahead of its peak.
// A period recorded at another phase than the reference only rotates the
// result. out[j] = lag j - round(preSeconds * rateHz) of the circular
// response, j = 0..nOut-1, scaled so its largest magnitude is `peak` (sign
// kept). A silent reference or system gives zeros. Orders 4..20.
void CompensatePeriod(const std::int16_t* system, const std::int16_t* reference, std::int32_t order, float* out,
                      std::int32_t nOut, float peak, std::int32_t rateHz, float preSeconds);

namespace resampling {

// Band-limited interpolation by a Kaiser-windowed sinc, tabulated at
// `phases` fractional positions per sample and linearly interpolated
// between them. `zeroCrossings` each side of the centre at the cut-off
// `cutoff` (fraction of the input's Nyquist, 0 < cutoff <= 1); the kernel
// reaches zeroCrossings / cutoff input samples each side.
class Kernel {
public:
    Kernel(int zeroCrossings, double cutoff, double beta, int phases);
    // Value at input position t (in samples) of x[0 .. n-1]: taken as 0
    // outside 0..n-1, or circular with period n when `periodic`.
    double at(const float* x, long n, double t, bool periodic) const;
    double at(const std::int16_t* x, long n, double t, bool periodic) const;
    int halfWidth() const { return m_half; }

private:
    template <class T>
    double eval(const T* x, long n, double t, bool periodic) const;
    int m_half = 0; // taps each side
    int m_phases = 0;
    int m_taps = 0;             // 2 * m_half
    std::vector<float> m_table; // (m_phases + 1) rows of m_taps
};

} // namespace resampling
} // namespace Dovrin
