/*
 * Sizes the frequency grid the n-point functions share and transforms gated segments: placeGate
 * fixes a gate's lead and fall, and gatedSpectrum weights the samples around the peak, rotates the
 * peak to index 0 and runs the forward transform.
 */
#include "platform/dovrin/Spectrum.h"

#include "platform/dovrin/Gates.h"

#include <algorithm>

namespace Dovrin::spectrum {

int gridSize(int n, int order)
{
    order = std::clamp(order, 4, 22);
    int size = 1 << order;
    n = std::clamp(n, 1, kMaxPoints);
    if (size / 2 < n)
        size = fftw::nextPowerOfTwo(2 * n);
    return size;
}

double gridHz(int i, int rateHz, int transformSize)
{
    return static_cast<double>(i) * rateHz / transformSize;
}

GatePlacement placeGate(int start, double gateMs, int rateHz)
{
    GatePlacement p;
    p.start = start;
    p.lead = gates::leadSamples(rateHz);
    p.fall = gates::fallSamples(gateMs, rateHz);
    return p;
}

double gatedSpectrum(const std::int16_t* samples, const GatePlacement& p, int type, fftw::RealFft& fft, int cutSize)
{
    const int size = fft.size();
    double* t = fft.time();
    std::fill(t, t + size, 0.0);

    // Truncation keeps the peak and the start of the fall: a gate longer
    // than the transform is cut, never wrapped onto its own lead.
    const int cut = cutSize > 0 ? std::min(cutSize, size) : size;
    const int lead = std::min(p.lead, cut / 2);
    const int fall = std::min(p.fall, cut - 1 - lead);
    // The peak uses the uncapped lead, so a shortened lead drops the earliest samples rather than
    // moving the peak.
    const long peak = static_cast<long>(p.start) + p.lead;

    double energy = 0.0;
    for (int k = -lead; k <= fall; ++k) {
        const long idx = peak + k;
        if (idx < 0 || idx >= gates::kSampleCount)
            continue;
        const double v = samples[idx];
        if (v == 0.0)
            continue;
        const double w = v * gates::sampleValue(type, k, p.lead, p.fall);
        t[k >= 0 ? k : size + k] = w;
        energy += w * w;
    }
    fft.forward();
    return energy;
}

} // namespace Dovrin::spectrum
