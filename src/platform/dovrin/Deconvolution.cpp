// Sweep deconvolution by regularised spectral division.

#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/AcquisitionDetail.h"
#include "platform/dovrin/Fft.h"
#include "platform/dovrin/WorkspaceItem.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Dovrin {

namespace {

// Tikhonov term relative to the strongest reference bin: bounds the inverse
// gain at 500 times that of the strongest bin (54 dB), enough for the
// deepest shaping a noise-derived table asks of the sweep.
constexpr double kRegularisation = 1e-6;
// Below this share of the strongest bin the reference holds only the
// rounding of its samples: those bins are left out rather than lifted.
constexpr double kEmptyBin = 1e-9;
constexpr double kUnitPathPeak = 30000.0;

// Kept by the workspace: the transform of the current size and the inverse filter of
// the last reference, which both channels of a measurement share.
struct SweepInverse {
    int order = 0;
    std::unique_ptr<fftw::RealFft> transform;
    std::vector<std::int16_t> reference;
    std::vector<fftw::Complex> inverse; // X* / (|X|^2 + eps), times 30000 / P
};

void buildInverse(SweepInverse& s, const std::int16_t* reference, int size)
{
    s.reference.assign(reference, reference + size);
    double* t = s.transform->time();
    for (int i = 0; i < size; ++i)
        t[i] = reference[i];
    s.transform->forward();
    const fftw::Complex* x = s.transform->spectrum();
    const int bins = s.transform->bins();
    double strongest = 0.0;
    for (int k = 0; k < bins; ++k)
        strongest = std::max(strongest, std::norm(x[k]));
    s.inverse.assign(static_cast<std::size_t>(bins), fftw::Complex(0.0, 0.0));
    if (strongest <= 0.0)
        return;
    const double eps = kRegularisation * strongest;
    const double empty = kEmptyBin * strongest;
    const double scale = kUnitPathPeak / size; // the inverse transform is unnormalised
    for (int k = 0; k < bins; ++k) {
        const double p = std::norm(x[k]);
        if (p > empty)
            s.inverse[static_cast<std::size_t>(k)] = std::conj(x[k]) * (scale / (p + eps));
    }
}

} // namespace

void FastTDSTransform(std::int16_t* data, const std::int16_t* reference, std::int32_t order)
{
    if (order < 4 || order > 20 || !data || !reference)
        return;
    const int size = 1 << order;
    SweepInverse& s = workspaceItem<SweepInverse>();
    if (s.order != order) {
        s.transform = std::make_unique<fftw::RealFft>(size);
        s.order = order;
        s.reference.clear();
    }
    if (s.reference.size() != static_cast<std::size_t>(size) ||
        std::memcmp(s.reference.data(), reference, sizeof(std::int16_t) * size) != 0)
        buildInverse(s, reference, size);

    double* t = s.transform->time();
    for (int i = 0; i < size; ++i)
        t[i] = data[i];
    s.transform->forward();
    fftw::Complex* y = s.transform->spectrum();
    const int bins = s.transform->bins();
    for (int k = 0; k < bins; ++k)
        y[k] *= s.inverse[static_cast<std::size_t>(k)];
    s.transform->inverse();
    for (int i = 0; i < size; ++i)
        data[i] = acquisition::toSample(t[i]);
}

} // namespace Dovrin
