// The steps of frequency-domain averaging: levelling, band-energy
// normalisation, the aperture cut, the power spectrum and the
// minimum-phase impulse of a power sum.

#include "platform/dovrin/Dovrin.h"

#include "platform/dovrin/AcquisitionDetail.h"
#include "platform/dovrin/Cepstrum.h"
#include "platform/dovrin/Fft.h"
#include "platform/dovrin/Gates.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Dovrin {

namespace {

// Samples of the fade that ends an aperture: kApertureFadeMs at the rate,
// at most the kept span.
int fadeSamples(int rateHz, int span)
{
    // The fade is kApertureFadeMs at the rate, rounded half to even; it is clamped to span - 1 so
    // that the first kept sample always keeps its full weight, and it is 0 for a span of 0 or 1.
    const int fade = gates::roundHalfEven(kApertureFadeMs * 1e-3 * rateHz);
    return std::clamp(fade, 0, std::max(span - 1, 0));
}

// Keeps data[first .. first + span - 1] (within 0..n-1), the last `fade` of
// them falling with a half-Hann to just above 0, and zeroes the rest.
void keepSpan(float* data, int n, int first, int span, int fade)
{
    // The bounds are worked in long so that first + span cannot overflow int before being clamped
    // to 0..n.
    const long begin = std::clamp<long>(first, 0, n);
    const long end = std::clamp<long>(static_cast<long>(first) + std::max(span, 0), 0, n);
    std::fill(data, data + begin, 0.0f);
    std::fill(data + end, data + n, 0.0f);
    const long spanEnd = static_cast<long>(first) + span;
    // Fade step k lands on spanEnd - fade - 1 + k, so k = fade is the last kept sample; with fade
    // = 3 the weights are 0.854, 0.5 and 0.146, and none reaches 0 because k stays below fade + 1.
    for (int k = 1; k <= fade; ++k) {
        const long i = spanEnd - fade - 1 + k;
        if (i < begin || i >= end)
            continue;
        const double w = 0.5 * (1.0 + std::cos(std::numbers::pi * k / (fade + 1)));
        data[i] = static_cast<float>(data[i] * w);
    }
}

} // namespace

void ScalarArrayLevelAdjust(float* data, std::int32_t level, float n)
{
    if (!data || !std::isfinite(n))
        return;
    // n arrives as a float: it is capped at 2^22 and rounded half to even, and a negative count
    // skips both loops.
    const int count = gates::roundHalfEven(std::min<double>(n, 1 << 22));
    double peak = 0.0;
    for (int i = 0; i < count; ++i)
        if (std::isfinite(data[i]))
            peak = std::max(peak, std::fabs(static_cast<double>(data[i])));
    // Empty, all-zero or all-non-finite data are left unchanged; otherwise, for example, peak 0.5
    // with level 1000 gives scale 2000.
    if (!(peak > 0.0))
        return;
    const double scale = level / peak;
    for (int i = 0; i < count; ++i)
        data[i] = static_cast<float>(data[i] * scale);
}

void OverloadEnergyDensity(const float* data, float band1LowHz, float band1HighHz, float band2LowHz, float band2HighHz,
                           std::int32_t n, std::int32_t rateHz, std::int32_t downSampleFactor, float* out1, float* out2)
{
    // Both outputs are zeroed first, so every early return reports 0.
    if (out1)
        out1[0] = 0.0f;
    if (out2)
        out2[0] = 0.0f;
    if (!data || n <= 0 || n > (1 << 22) || rateHz <= 0)
        return;
    // The samples are at the reduced rate, for example 48000 / 4 = 12000 Hz; a factor below 1
    // counts as 1.
    const double rate = static_cast<double>(rateHz) / std::max(downSampleFactor, 1);
    fftw::RealFft t(n);
    // Each band refills the buffer because periodicBandEnergy transforms t forward in place;
    // non-finite samples enter as 0, and the result is the root of the energy.
    auto band = [&](float lowHz, float highHz) {
        for (int i = 0; i < n; ++i)
            t.time()[i] = std::isfinite(data[i]) ? data[i] : 0.0;
        return static_cast<float>(std::sqrt(acquisition::periodicBandEnergy(t, rate, lowHz, highHz)));
    };
    if (out1)
        out1[0] = band(band1LowHz, band1HighHz);
    if (out2)
        out2[0] = band(band2LowHz, band2HighHz);
}

void RemoveImpulseNoise(float* data, std::int32_t pre, float apertureMs, std::int32_t /*passes*/, std::int32_t rateHz,
                        std::int32_t n)
{
    if (!data || n <= 0)
        return;
    // With no usable rate or aperture, nothing is kept: the whole buffer is zeroed.
    if (rateHz <= 0 || !std::isfinite(apertureMs)) {
        std::fill(data, data + n, 0.0f);
        return;
    }
    const double keptMs = gates::kLeadSeconds * 1e3 + std::max(apertureMs, 0.0f);
    // The lead plus the aperture, in samples plus one, is capped at 1e9 before rounding so the int
    // stays in range; the span starts at pre.
    const int span = gates::roundHalfEven(std::min(keptMs * 1e-3 * rateHz, 1e9)) + 1;
    keepSpan(data, n, pre, span, fadeSamples(rateHz, span));
}

void Power(float* re, float* im, std::int32_t n)
{
    if (!re || !im)
        return;
    // Only re is overwritten, with |z|^2; im is left as it was.
    for (std::int32_t i = 0; i < n; ++i) {
        const double r = re[i];
        const double m = im[i];
        re[i] = static_cast<float>(r * r + m * m);
    }
}

void MinimumPhaseImpulseFromPower(const float* power, float* out, std::int32_t order, std::int32_t rateHz,
                                  float apertureMs)
{
    // An order of 1..20 bounds the transform at 2^20 points; out must hold 2^order values.
    if (!power || !out || order < 1 || order > 20)
        return;
    const int size = 1 << order;
    std::fill(out, out + size, 0.0f);
    if (rateHz <= 0 || !std::isfinite(apertureMs))
        return;

    // A power spectrum of real samples is even; averaging each bin with its
    // mirror makes it so whatever the caller's rounding left.
    auto bin = [&](int k) {
        const double p = power[k];
        return std::isfinite(p) && p > 0.0 ? p : 0.0;
    };
    fftw::RealFft s(size);
    const int bins = s.bins();
    double maxP = 0.0;
    fftw::Complex* spec = s.spectrum();
    for (int k = 0; k < bins; ++k) {
        // Bin 0 mirrors itself (size % size), and bin k reads bin size - k, so power must hold all
        // size values.
        const int mirror = (size - k) % size;
        const double p = 0.5 * (bin(k) + bin(mirror));
        spec[k] = p;
        maxP = std::max(maxP, p);
    }
    if (!(maxP > 0.0))
        return;
    const double floorP = maxP * 1e-12; // 120 dB below the maximum, as the minimum-phase curve
    // 0.5 ln p is ln|H|; exponentiating what minimumPhaseLogSpectrum leaves and transforming back
    // gives the impulse h.
    for (int k = 0; k < bins; ++k)
        spec[k] = 0.5 * std::log(std::max(spec[k].real(), floorP));
    cepstrum::minimumPhaseLogSpectrum(s);
    for (int k = 0; k < bins; ++k)
        spec[k] = std::exp(spec[k]);
    s.inverse();
    const double* h = s.time();

    // If the peak position falls beyond the buffer, the output stays all zero.
    const int start = gates::roundHalfEven(kAveragedPeakSeconds * rateHz);
    if (start >= size)
        return;
    const int span = gates::roundHalfEven(std::min<double>(std::max(apertureMs, 0.0f) * 1e-3 * rateHz, size)) + 1;
    // kept stops the copy at the end of the buffer; keepSpan then fades the tail of the span.
    const int kept = std::min(span, size - start);
    for (int j = 0; j < kept; ++j)
        out[start + j] = static_cast<float>(h[j]);
    keepSpan(out, size, start, span, fadeSamples(rateHz, span));
    double peak = 0.0;
    for (int j = 0; j < kept; ++j)
        peak = std::max(peak, std::fabs(static_cast<double>(out[start + j])));
    // A zero or non-finite peak leaves the impulse unscaled; otherwise its largest magnitude
    // becomes kAveragedPeak.
    if (!(peak > 0.0) || !std::isfinite(peak))
        return;
    const double scale = kAveragedPeak / peak;
    for (int j = 0; j < kept; ++j)
        out[start + j] = static_cast<float>(out[start + j] * scale);
}

} // namespace Dovrin
