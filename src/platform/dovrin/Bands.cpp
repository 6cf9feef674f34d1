#include "platform/dovrin/Bands.h"

#include "platform/dovrin/Fft.h"
#include "platform/dovrin/Memory.h"
#include "platform/dovrin/WorkspaceItem.h"

#include <algorithm>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <memory>
#include <stdexcept>
#include <vector>

namespace Dovrin::bands {

namespace {

// The preferred frequencies of IEC 61260-1 / ISO 266 for the 31 bands.
constexpr float kNominal[kThirdOctaveBands] = {20.f,   25.f,   31.5f,  40.f,    50.f,    63.f,    80.f,   100.f,
                                               125.f,  160.f,  200.f,  250.f,   315.f,   400.f,   500.f,  630.f,
                                               800.f,  1000.f, 1250.f, 1600.f,  2000.f,  2500.f,  3150.f, 4000.f,
                                               5000.f, 6300.f, 8000.f, 10000.f, 12500.f, 16000.f, 20000.f};

// Band index of 1 kHz in the table above.
constexpr int kReferenceBand = 17;

} // namespace

namespace {

struct ScratchBuffers {
    std::vector<double> buffers[kScratchSlots];
};

} // namespace

std::vector<double>& scratch(ScratchSlot slot)
{
    return workspaceItem<ScratchBuffers>().buffers[slot];
}

float nominalCentre(int b)
{
    return kNominal[std::clamp(b, 0, kThirdOctaveBands - 1)];
}

double BandShape::magnitude(double fHz) const
{
    if (fHz <= 0.0)
        return 0.0;
    const double omega = qr * (fHz / fm - fm / fHz);
    const double o2 = omega * omega;
    return 1.0 / std::sqrt(1.0 + o2 * o2 * o2);
}

BandShape thirdOctave(int b)
{
    const double g = std::pow(10.0, 0.3);
    BandShape shape;
    shape.fm = 1000.0 * std::pow(g, (b - kReferenceBand) / 3.0);
    shape.f1 = shape.fm * std::pow(g, -1.0 / 6.0);
    shape.f2 = shape.fm * std::pow(g, 1.0 / 6.0);
    shape.qr = shape.fm / (shape.f2 - shape.f1);
    return shape;
}

BandShape fromEdges(double f1Hz, double f2Hz)
{
    BandShape shape;
    shape.f1 = f1Hz;
    shape.f2 = f2Hz;
    shape.fm = std::sqrt(f1Hz * f2Hz);
    shape.qr = shape.fm / (f2Hz - f1Hz);
    return shape;
}

int validLength(const int16_t* s, int count)
{
    int n = count;
    while (n > 0 && s[n - 1] == 0)
        --n;
    return n;
}

int niceFftSize(int n)
{
    if (n <= 1)
        return 1;
    long best = 1;
    while (best < n)
        best <<= 1;
    for (long p5 = 1; p5 < best; p5 *= 5)
        for (long p35 = p5; p35 < best; p35 *= 3) {
            long v = p35;
            while (v < n)
                v <<= 1;
            best = std::min(best, v);
        }
    return static_cast<int>(best);
}

struct SegmentSpectrum::Impl {
    std::unique_ptr<fftw::RealFft> fft;
};

SegmentSpectrum::SegmentSpectrum(const int16_t* s, int length, int fftSize)
    : m_length(std::max(0, std::min(length, std::max(2, fftSize)))), m_impl(std::make_unique<Impl>())
{
    // Every sample is written below: the buffers need no zeroing first.
    m_impl->fft = std::make_unique<fftw::RealFft>(std::max(2, fftSize), fftw::Buffers::Workspace);
    double* t = m_impl->fft->time();
    for (int i = 0; i < m_length; ++i)
        t[i] = s[i];
    std::fill(t + m_length, t + m_impl->fft->size(), 0.0);
    m_impl->fft->forward();
}

SegmentSpectrum::~SegmentSpectrum() = default;

int SegmentSpectrum::fftSize() const
{
    return m_impl->fft->size();
}

namespace {

struct BinRange {
    int lo;
    int hi;
};

// Bins of an n-point spectrum kept for a band: those where it is at most
// skirtDb down (all but the Nyquist bin, which has no analytic partner, for
// no band or no skirt).
BinRange skirtBins(const BandShape* shape, int n, double rateHz, double skirtDb)
{
    const int lastBin = n / 2 - 1;
    BinRange r{0, lastBin};
    if (shape && skirtDb > 0.0) {
        // Solve Qr (r - 1/r) = omega for the ratio r = f / fm where the
        // magnitude has fallen by skirtDb.
        const double binHz = rateHz / n;
        const double omega = std::pow(std::pow(10.0, skirtDb / 10.0) - 1.0, 1.0 / 6.0);
        const double c = omega / shape->qr;
        const double ratio = 0.5 * (c + std::sqrt(c * c + 4.0));
        r.lo = std::max(0, static_cast<int>(std::floor(shape->fm / ratio / binHz)));
        r.hi = std::min(lastBin, static_cast<int>(std::ceil(shape->fm * ratio / binHz)));
    }
    return r;
}

// Weight of bin k: the band magnitude, bin 0 halved; every other bin enters
// the analytic signal twice, the factor 2 being applied to the envelope.
double binWeight(const BandShape* shape, int k, double binHz)
{
    double w = shape ? shape->magnitude(k * binHz) : 1.0;
    if (k == 0)
        w *= 0.5;
    return w;
}

// binWeight of bins lo..hi into w[0..hi-lo]. Every band's weights are
// worked out whenever it is taken (over a million bins for the bands of a
// 2^18-point spectrum), so four bins go at a time where the processor has
// AVX2, with no division and no root: with r = f / fm and u = r^2,
// 1 / sqrt(1 + (Qr (r - 1/r))^6) = r u / sqrt(u^3 + Qr^6 (u - 1)^6), the
// inverse root from the processor's single-precision estimate refined by
// three Newton steps, which leaves an error below 1e-14 of the weight. Up to
// r = 100 (Qr^6 (u - 1)^6 stays within single precision's range for the
// estimate); beyond, and without AVX2, bin by bin as BandShape::magnitude.
#if defined(__x86_64__)
// Bins k.. of lo..hi, four at a time, into w[k - lo..]; returns the first
// bin not done. k > 0.
__attribute__((target("avx2"))) int bandWeights4(const BandShape& shape, int lo, int k, int hi, double binHz, double* w)
{
    const double perBin = binHz / shape.fm;
    const double q2 = shape.qr * shape.qr;
    const __m256d step = _mm256_set1_pd(perBin);
    const __m256d q6 = _mm256_set1_pd(q2 * q2 * q2);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d half = _mm256_set1_pd(0.5);
    const __m256d threeHalves = _mm256_set1_pd(1.5);
    const int last = std::min(hi, static_cast<int>(100.0 / perBin));
    const __m256d four = _mm256_set1_pd(4.0);
    __m256d bins = _mm256_set_pd(k + 3, k + 2, k + 1, k);
    for (; k + 3 <= last; k += 4, bins = _mm256_add_pd(bins, four)) {
        const __m256d r = _mm256_mul_pd(bins, step);
        const __m256d u = _mm256_mul_pd(r, r);
        const __m256d t = _mm256_sub_pd(u, one);
        const __m256d t2 = _mm256_mul_pd(t, t);
        const __m256d a = _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(u, u), u),
                                        _mm256_mul_pd(q6, _mm256_mul_pd(_mm256_mul_pd(t2, t2), t2)));
        const __m256d halfA = _mm256_mul_pd(half, a);
        __m256d y = _mm256_cvtps_pd(_mm_rsqrt_ps(_mm256_cvtpd_ps(a)));
        for (int n = 0; n < 3; ++n)
            y = _mm256_mul_pd(y, _mm256_sub_pd(threeHalves, _mm256_mul_pd(halfA, _mm256_mul_pd(y, y))));
        _mm256_storeu_pd(w + (k - lo), _mm256_mul_pd(_mm256_mul_pd(r, u), y));
    }
    return k;
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

void bandWeights(const BandShape& shape, int lo, int hi, double binHz, double* w)
{
    int k = lo;
    if (k == 0 && k <= hi) {
        w[0] = binWeight(&shape, 0, binHz);
        ++k;
    }
#if defined(__x86_64__)
    if (haveAvx2())
        k = bandWeights4(shape, lo, k, hi, binHz, w);
#endif
    for (; k <= hi; ++k)
        w[k - lo] = binWeight(&shape, k, binHz);
}
// Transform size m, step and point count of the envelope of bins kLo..kHi
// of an n-point spectrum of data `length` long.
struct EnvelopeGrid {
    int m;
    int minPoints;
    double step;
    int count;
};

constexpr int kPowerOfTwoBins = 1 << 16;

EnvelopeGrid envelopeGrid(int n, int length, int kLo, int kHi, double maxStep)
{
    EnvelopeGrid g{};
    const int bins = std::max(1, kHi - kLo + 1);
    g.minPoints = static_cast<int>(std::ceil(n / std::max(maxStep, 1e-9)));
    const int points = std::max({bins, g.minPoints, 2});
    // A band wider than kPowerOfTwoBins bins (the upper bands of a long
    // segment) is sampled far finer than its passband needs, so a somewhat
    // larger transform changes its envelope's sums very little; a power of
    // two runs faster than most nearby sizes and shares one plan among those
    // bands. The others keep the smallest fast size.
    g.m = points > kPowerOfTwoBins && g.minPoints < n ? fftw::nextPowerOfTwo(points) : niceFftSize(points);
    g.step = static_cast<double>(n) / g.m;
    g.count = std::max(0, std::min(g.m, static_cast<int>(std::ceil(length / g.step))));
    return g;
}

// The band transforms' work buffer of the current workspace, one for every
// kind of band.
struct EnvelopeWork {
    fftw::ComplexBuffer buffer;
};

fftw::ComplexBuffer& envelopeWork()
{
    return workspaceItem<EnvelopeWork>().buffer;
}

// Analytic signal of the bins kLo..kHi of the segment's spectrum (n points,
// data `length` long), fill(d, x) writing bin k of x, weighted, to
// d[k - kLo] for every k in kLo..kHi: write(z, count, scale2)
// receives its points 0..count-1, unnormalised (scale2 |z|^2 is the
// envelope power), and the step is returned. The segment's samples are
// spent once transformed, so its sample buffer is the band transform's work
// buffer wherever it holds one.
template <class Fill, class Write>
double bandEnvelope(fftw::RealFft& segment, int length, int kLo, int kHi, double maxStep, Fill fill, Write write)
{
    const fftw::Complex* x = segment.spectrum();
    const int n = segment.size();
    const EnvelopeGrid grid = envelopeGrid(n, length, kLo, kHi, maxStep);
    const int m = grid.m;
    const int minPoints = grid.minPoints;

    // Where the sample buffer is too small (an envelope at nearly the full
    // rate), one buffer of the workspace serves every band's size; it
    // is taken at the largest size this spectrum can ask for, so the bands
    // of one analysis touch one block of memory.
    fftw::Complex* d = reinterpret_cast<fftw::Complex*>(segment.time());
    if (m > n / 2)
        d = envelopeWork().points(m, niceFftSize(std::max({n / 2, minPoints, 2})));
    int filled = 0;
    if (kLo <= kHi) {
        filled = kHi - kLo + 1;
        fill(d, x);
    }
    std::fill(d + filled, d + m, fftw::Complex(0.0));
    fftw::inverseInPlace(d, m);

    const double scale = 2.0 / n;
    write(static_cast<const fftw::Complex*>(d), grid.count, scale * scale);
    return grid.step;
}

// re^2 + im^2 written out: std::norm goes through a hypot per point.
double power(const fftw::Complex& z, double scale2)
{
    return (z.real() * z.real() + z.imag() * z.imag()) * scale2;
}

Envelope powerOf(fftw::RealFft& segment, int length, int kLo, int kHi, double maxStep, auto fill)
{
    Envelope env{scratch(kEnvelopeSlot)};
    env.step = bandEnvelope(segment, length, kLo, kHi, maxStep, fill,
                            [&env](const fftw::Complex* z, int count, double scale2) {
                                memory::resizeForOverwrite(env.power, static_cast<std::size_t>(count));
                                for (int j = 0; j < count; ++j)
                                    env.power[static_cast<std::size_t>(j)] = power(z[j], scale2);
                            });
    return env;
}

} // namespace

BandWeights bandBins(const BandShape& shape, int n, double rateHz, double skirtDb)
{
    n = std::max(2, n);
    const BinRange r = skirtBins(&shape, n, rateHz, skirtDb);
    return BandWeights{shape, r.lo, r.hi, rateHz / n};
}

void weightsOf(const BandWeights& band, int k0, int k1, double* w)
{
    if (k0 <= k1)
        bandWeights(band.shape, k0, k1, band.binHz, w);
}

namespace {

// The band's bins, weighted, a block at a time: the weights of a block are
// worked out into a buffer on the stack, then applied.
auto weightedFill(const BandWeights& band)
{
    return [&band](fftw::Complex* d, const fftw::Complex* x) {
        constexpr int kBlock = 512;
        double w[kBlock];
        for (int k0 = band.kLo; k0 <= band.kHi; k0 += kBlock) {
            const int k1 = std::min(band.kHi, k0 + kBlock - 1);
            weightsOf(band, k0, k1, w);
            fftw::Complex* out = d + (k0 - band.kLo);
            for (int k = k0; k <= k1; ++k)
                out[k - k0] = x[k] * w[k - k0];
        }
    };
}

} // namespace

Envelope SegmentSpectrum::envelope(const BandShape* shape, double rateHz, double skirtDb, double maxStep) const
{
    const int n = m_impl->fft->size();
    if (shape)
        return envelope(bandBins(*shape, n, rateHz, skirtDb), maxStep);
    // The whole band: every bin but the Nyquist one, bin 0 halved.
    const BinRange r = skirtBins(nullptr, n, rateHz, skirtDb);
    return powerOf(*m_impl->fft, m_length, r.lo, r.hi, maxStep, [r](fftw::Complex* d, const fftw::Complex* x) {
        for (int k = r.lo; k <= r.hi; ++k)
            d[k - r.lo] = x[k] * binWeight(nullptr, k, 1.0);
    });
}

Envelope SegmentSpectrum::envelope(const BandWeights& weights, double maxStep) const
{
    return powerOf(*m_impl->fft, m_length, weights.kLo, weights.kHi, maxStep, weightedFill(weights));
}

int SegmentSpectrum::envelopePoints(const BandWeights& weights, double maxStep) const
{
    return envelopeGrid(m_impl->fft->size(), m_length, weights.kLo, weights.kHi, maxStep).count;
}

double SegmentSpectrum::envelopeSums(const BandWeights& weights, double maxStep, std::span<double> prefix) const
{
    return bandEnvelope(*m_impl->fft, m_length, weights.kLo, weights.kHi, maxStep, weightedFill(weights),
                        [prefix](const fftw::Complex* z, int count, double scale2) {
                            if (prefix.size() != static_cast<std::size_t>(count) + 1)
                                throw std::length_error("band envelope sums: wrong length");
                            double sum = 0.0;
                            prefix[0] = sum;
                            for (int j = 0; j < count; ++j) {
                                sum += power(z[j], scale2);
                                prefix[static_cast<std::size_t>(j) + 1] = sum;
                            }
                        });
}

} // namespace Dovrin::bands
