#include "platform/dovrin/Bands.h"

#include "platform/dovrin/Fft.h"
#include "platform/dovrin/Memory.h"
#include "platform/dovrin/WorkspaceItem.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <vector>

namespace Dovrin::bands {

namespace {

std::atomic<bool> vectorPathsOn{true};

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
    Precision precision = Precision::Double;
};

SegmentSpectrum::SegmentSpectrum(const int16_t* s, int length, int fftSize, Precision precision)
    : m_length(std::max(0, std::min(length, std::max(2, fftSize)))), m_impl(std::make_unique<Impl>())
{
    // Every sample is written below: the buffers need no zeroing first.
    m_impl->fft = std::make_unique<fftw::RealFft>(std::max(2, fftSize), fftw::Buffers::Workspace);
    m_impl->precision = precision;
    auto transform = [&](auto* t) {
        using Sample = std::remove_reference_t<decltype(*t)>;
        for (int i = 0; i < m_length; ++i)
            t[i] = static_cast<Sample>(s[i]);
        std::fill(t + m_length, t + m_impl->fft->size(), Sample(0));
    };
    if (precision == Precision::Single) {
        transform(m_impl->fft->timeSingle());
        m_impl->fft->forwardSingle();
    } else {
        transform(m_impl->fft->time());
        m_impl->fft->forward();
    }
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
// 2^18-point spectrum), so eight bins go at a time where the processor has
// AVX2, mostly in single precision, with no division and no root: with r = f / fm
// and u = r^2, 1 / sqrt(1 + (Qr (r - 1/r))^6) = r u / sqrt(u^3 + Qr^6 (u -
// 1)^6), the inverse root from the processor's estimate refined by one
// Newton step. That leaves an error below 1e-6 of the weight, a
// ten-thousandth of a decibel in any band energy, far below what the
// analyses resolve. Up to r = 100 (Qr^6 (u - 1)^6 stays within single
// precision's range); beyond, and without AVX2, bin by bin as
// BandShape::magnitude.
#if defined(__x86_64__)
// Eight single-precision lanes from two four-lane double vectors.
__attribute__((target("avx2"))) inline __m256 toFloat(__m256d lo4, __m256d hi4)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo4)), _mm256_cvtpd_ps(hi4), 1);
}

// The weights of eight bins, from their numbers (lanes 0-3 and 4-7).
struct EightBins {
    __m256d step; // perBin in every lane
    __m256 q6;    // Qr^6 in every lane
};

__attribute__((target("avx2"))) inline __m256 weights8(const EightBins& c, __m256d binsLo, __m256d binsHi)
{
    const __m256d one = _mm256_set1_pd(1.0);
    // r, u and u - 1 in double precision: u - 1 cancels near the centre,
    // and its sixth power would carry that loss into the weight.
    const __m256d rLo = _mm256_mul_pd(binsLo, c.step), rHi = _mm256_mul_pd(binsHi, c.step);
    const __m256d uLo = _mm256_mul_pd(rLo, rLo), uHi = _mm256_mul_pd(rHi, rHi);
    const __m256 u = toFloat(uLo, uHi);
    const __m256 t = toFloat(_mm256_sub_pd(uLo, one), _mm256_sub_pd(uHi, one));
    const __m256 ru = toFloat(_mm256_mul_pd(rLo, uLo), _mm256_mul_pd(rHi, uHi));
    const __m256 t2 = _mm256_mul_ps(t, t);
    const __m256 a = _mm256_add_ps(_mm256_mul_ps(_mm256_mul_ps(u, u), u),
                                   _mm256_mul_ps(c.q6, _mm256_mul_ps(_mm256_mul_ps(t2, t2), t2)));
    __m256 y = _mm256_rsqrt_ps(a);
    y = _mm256_mul_ps(y, _mm256_sub_ps(_mm256_set1_ps(1.5f),
                                       _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(0.5f), a), _mm256_mul_ps(y, y))));
    return _mm256_mul_ps(ru, y);
}

// The constants of `shape` for weights8, and the last bin (<= hi) it may
// take.
__attribute__((target("avx2"))) inline EightBins eightBins(const BandShape& shape, double binHz, int hi, int& last)
{
    const double perBin = binHz / shape.fm;
    const double q2 = shape.qr * shape.qr;
    last = std::min(hi, static_cast<int>(100.0 / perBin));
    return EightBins{_mm256_set1_pd(perBin), _mm256_set1_ps(static_cast<float>(q2 * q2 * q2))};
}

// Bins k.. of lo..hi, eight at a time, into w[k - lo..]; returns the first
// bin not done. k > 0.
__attribute__((target("avx2"))) int bandWeights8(const BandShape& shape, int lo, int k, int hi, double binHz, double* w)
{
    int last = 0;
    const EightBins c = eightBins(shape, binHz, hi, last);
    __m256d binsLo = _mm256_set_pd(k + 3, k + 2, k + 1, k);
    __m256d binsHi = _mm256_add_pd(binsLo, _mm256_set1_pd(4.0));
    const __m256d eight = _mm256_set1_pd(8.0);
    for (; k + 7 <= last; k += 8, binsLo = _mm256_add_pd(binsLo, eight), binsHi = _mm256_add_pd(binsHi, eight)) {
        const __m256 v = weights8(c, binsLo, binsHi);
        _mm256_storeu_pd(w + (k - lo), _mm256_cvtps_pd(_mm256_castps256_ps128(v)));
        _mm256_storeu_pd(w + (k - lo) + 4, _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)));
    }
    return k;
}

// out[j] += x[j] * (weight of bin k + j) for the bins k..k1, eight at a
// time; returns the first bin not done. k > 0.
__attribute__((target("avx2"))) int addWeighted8(const BandShape& shape, int k, int k1, double binHz,
                                                 const fftw::ComplexSingle* x, fftw::ComplexSingle* out)
{
    int last = 0;
    const EightBins c = eightBins(shape, binHz, k1, last);
    const int first = k;
    __m256d binsLo = _mm256_set_pd(k + 3, k + 2, k + 1, k);
    __m256d binsHi = _mm256_add_pd(binsLo, _mm256_set1_pd(4.0));
    const __m256d eight = _mm256_set1_pd(8.0);
    for (; k + 7 <= last; k += 8, binsLo = _mm256_add_pd(binsLo, eight), binsHi = _mm256_add_pd(binsHi, eight)) {
        const __m256 v = weights8(c, binsLo, binsHi);
        // Each weight twice, for the real and imaginary part of its bin.
        const __m256 lo = _mm256_unpacklo_ps(v, v); // w0 w0 w1 w1 | w4 w4 w5 w5
        const __m256 hi = _mm256_unpackhi_ps(v, v); // w2 w2 w3 w3 | w6 w6 w7 w7
        const __m256 w0123 = _mm256_permute2f128_ps(lo, hi, 0x20);
        const __m256 w4567 = _mm256_permute2f128_ps(lo, hi, 0x31);
        float* o = reinterpret_cast<float*>(out + (k - first));
        const float* in = reinterpret_cast<const float*>(x + (k - first));
        _mm256_storeu_ps(o, _mm256_add_ps(_mm256_loadu_ps(o), _mm256_mul_ps(_mm256_loadu_ps(in), w0123)));
        _mm256_storeu_ps(o + 8, _mm256_add_ps(_mm256_loadu_ps(o + 8), _mm256_mul_ps(_mm256_loadu_ps(in + 8), w4567)));
    }
    return k;
}

bool haveAvx2()
{
    static const bool have = __builtin_cpu_supports("avx2");
    return have && vectorPathsOn.load(std::memory_order_relaxed);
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
        k = bandWeights8(shape, lo, k, hi, binHz, w);
#endif
    for (; k <= hi; ++k)
        w[k - lo] = binWeight(&shape, k, binHz);
}
// Transform size m, step and point count of the envelope of bins kLo..kHi
// of an n-point spectrum of data `length` long: a point per bin (rate 0),
// as envelope() takes them, or at least `rate` points per n samples, as
// the sums are taken.
struct EnvelopeGrid {
    int m;
    int minPoints;
    double step;
    int count;
};

constexpr int kPowerOfTwoBins = 1 << 16;

// The fewest points of a band's sums off the coarsest step's grid. Below
// it a band's transform runs in less time than a plan of its size takes to
// make (and a first analysis makes one for every size), so the bands that
// would take fewer share this size and its plan, sampled somewhat finer
// than they need.
constexpr int kSmallestFold = 5 << 12;

// Smallest size >= n of the form 2^a or 5 2^a: FFTW's estimated plans for
// other sizes from 2^14 on run slower than for the next of these, although
// smaller. The folded sums' transforms are all of such sizes (and at least
// kSmallestFold): few distinct sizes, so few plans for a first analysis to
// make, and each quick to plan and to run.
int ladderSize(int n)
{
    const long p = fftw::nextPowerOfTwo(std::max(1, n));
    const long five = p / 8 * 5; // 5 2^a, just above p / 2 and below p
    return static_cast<int>(p >= 8 && five >= n ? five : p);
}

EnvelopeGrid envelopeGrid(int n, int length, int kLo, int kHi, double maxStep, int rate = 0)
{
    EnvelopeGrid g{};
    const int bins = std::max(1, kHi - kLo + 1);
    g.minPoints = static_cast<int>(std::ceil(n / std::max(maxStep, 1e-9)));
    const int points = std::max({bins, g.minPoints, 2});
    if (rate > g.minPoints && 4 * bins >= 5 * rate) {
        // Fewer points than bins, where the band's own rate is above the
        // coarsest step's and that saves a fifth of the transform at least.
        g.m = ladderSize(rate);
    } else if (rate > 0 && rate <= g.minPoints && 4 * bins >= 5 * g.minPoints) {
        // Bands wider in bins than the coarsest step's points, though
        // narrower than them at their own rate, take the coarsest step
        // too, folded as above: they then share the transform (and its plan)
        // of the narrower bands, and the first analysis makes one plan for
        // all of them, not one per band.
        g.m = niceFftSize(std::max(g.minPoints, 2));
    } else if (points > kPowerOfTwoBins && g.minPoints < n) {
        // A band wider than kPowerOfTwoBins bins (the upper bands of a long
        // segment) is sampled far finer than its passband needs, so a
        // somewhat larger transform changes its envelope very little; a
        // power of two runs faster than most nearby sizes and shares one
        // plan among those bands.
        g.m = fftw::nextPowerOfTwo(points);
    } else {
        // The others keep the smallest fast size.
        g.m = niceFftSize(points);
    }
    // For the sums, a band off the coarsest step's grid takes at least
    // kSmallestFold points.
    if (rate > 0 && g.m > niceFftSize(std::max(g.minPoints, 2)) && g.m < kSmallestFold)
        g.m = kSmallestFold;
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
// data `length` long) at `rate` points per n samples (envelopeGrid),
// fill(d, x, m) writing bin k of x, weighted, to d[(k - kLo) mod m] for
// every k in kLo..kHi (adding up the bins that share a point where there
// are fewer points than bins): write(z, count, scale2)
// receives its points 0..count-1, unnormalised (scale2 |z|^2 is the
// envelope power), and the step is returned. The segment's samples are
// spent once transformed, so its sample buffer is the band transform's work
// buffer wherever it holds one.
template <class Point, class Bin, class Fill, class Write>
double bandEnvelope(fftw::RealFft& segment, const Bin* x, int length, int kLo, int kHi, double maxStep, int rate,
                    Fill fill, Write write)
{
    const int n = segment.size();
    const EnvelopeGrid grid = envelopeGrid(n, length, kLo, kHi, maxStep, rate);
    const int m = grid.m;
    const int minPoints = grid.minPoints;

    // Where the sample buffer is too small (an envelope at nearly the full
    // rate), one buffer of the workspace serves every band's size; it
    // is taken at the largest size this spectrum can ask for, so the bands
    // of one analysis touch one block of memory.
    constexpr int kPointsPerComplex = static_cast<int>(sizeof(fftw::Complex) / sizeof(Point));
    Point* d = reinterpret_cast<Point*>(segment.time());
    if (m > n / 2 * kPointsPerComplex)
        d = reinterpret_cast<Point*>(envelopeWork().points((m + kPointsPerComplex - 1) / kPointsPerComplex,
                                                           niceFftSize(std::max({n / 2, minPoints, 2}))));
    // The single-precision fill adds its bins onto the points; the other
    // writes each of its points once.
    const int bins = std::max(0, kHi - kLo + 1);
    std::fill(d + (std::is_same_v<Point, fftw::ComplexSingle> ? 0 : std::min(bins, m)), d + m, Point(0.0));
    if (bins > 0)
        fill(d, x, m);
    fftw::inverseInPlace(d, m);

    const double scale = 2.0 / n;
    write(static_cast<const Point*>(d), grid.count, scale * scale);
    return grid.step;
}

// re^2 + im^2 written out, in double precision: std::norm goes through a
// hypot per point.
template <class T>
double power(const std::complex<T>& z, double scale2)
{
    const double re = z.real(), im = z.imag();
    return (re * re + im * im) * scale2;
}

// prefix[0] = 0, prefix[j + 1] = prefix[j] + power(z[j], scale2) for j <
// count. Over half a million points for the bands of one analysis, a
// running sum is one long chain of additions, each waiting for the last;
// where the processor has AVX2 four sums are formed side by side and
// joined, which rounds in another order but to the same precision.
#if defined(__x86_64__)
__attribute__((target("avx2"))) int prefixOfPowers4(const fftw::ComplexSingle* z, int count, double scale2,
                                                    double* prefix)
{
    const __m256d scale = _mm256_set1_pd(scale2);
    const __m256d zero = _mm256_setzero_pd();
    __m256d carry = zero;
    int j = 0;
    for (; j + 4 <= count; j += 4) {
        // Four points' re, im as doubles, then their powers.
        const __m256 f = _mm256_loadu_ps(reinterpret_cast<const float*>(z + j));
        const __m256d lo = _mm256_cvtps_pd(_mm256_castps256_ps128(f));   // re0 im0 re1 im1
        const __m256d hi = _mm256_cvtps_pd(_mm256_extractf128_ps(f, 1)); // re2 im2 re3 im3
        const __m256d p = _mm256_mul_pd(
            _mm256_permute4x64_pd(_mm256_hadd_pd(_mm256_mul_pd(lo, lo), _mm256_mul_pd(hi, hi)), 0xD8), scale);
        // In-register prefix sum of p0..p3, then the running total.
        __m256d v = _mm256_add_pd(p, _mm256_blend_pd(zero, _mm256_permute4x64_pd(p, 0x90), 0xE));
        v = _mm256_add_pd(v, _mm256_blend_pd(zero, _mm256_permute4x64_pd(v, 0x40), 0xC));
        v = _mm256_add_pd(v, carry);
        _mm256_storeu_pd(prefix + j + 1, v);
        carry = _mm256_permute4x64_pd(v, 0xFF);
    }
    return j;
}
#endif

void prefixOfPowers(const fftw::ComplexSingle* z, int count, double scale2, double* prefix)
{
    prefix[0] = 0.0;
    int j = 0;
#if defined(__x86_64__)
    if (haveAvx2())
        j = prefixOfPowers4(z, count, scale2, prefix);
#endif
    for (; j < count; ++j)
        prefix[j + 1] = prefix[j] + power(z[j], scale2);
}

Envelope powerOf(fftw::RealFft& segment, int length, int kLo, int kHi, double maxStep, auto fill)
{
    Envelope env{scratch(kEnvelopeSlot)};
    env.step =
        bandEnvelope<fftw::Complex>(segment, static_cast<const fftw::Complex*>(segment.spectrum()), length, kLo, kHi,
                                    maxStep, 0, fill, [&env](const fftw::Complex* z, int count, double scale2) {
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
    // A point per bin: the double-precision envelopes never fold.
    return [&band](fftw::Complex* d, const fftw::Complex* x, int /*m*/) {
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

// The same in single precision, the weights worked out as they are
// applied, bins beyond the points folded onto them (added, the points set
// to zero first).
auto weightedFillSingle(const BandWeights& band)
{
    return [&band](fftw::ComplexSingle* d, const fftw::ComplexSingle* x, int m) {
        int at = 0; // (k - kLo) mod m
        for (int k = band.kLo; k <= band.kHi;) {
            const int k1 = std::min(band.kHi, k + (m - at) - 1); // the run up to the next wrap
            fftw::ComplexSingle* out = d + at;
            int j = k;
            if (j == 0) {
                out[0] += x[0] * static_cast<float>(binWeight(&band.shape, 0, band.binHz));
                ++j;
            }
#if defined(__x86_64__)
            if (haveAvx2())
                j = addWeighted8(band.shape, j, k1, band.binHz, x + j, out + (j - k));
#endif
            for (; j <= k1; ++j)
                out[j - k] += x[j] * static_cast<float>(binWeight(&band.shape, j, band.binHz));
            at += k1 - k + 1;
            if (at == m)
                at = 0;
            k = k1 + 1;
        }
    };
}

} // namespace

Envelope SegmentSpectrum::envelope(const BandShape* shape, double rateHz, double skirtDb, double maxStep) const
{
    if (m_impl->precision != Precision::Double)
        throw std::logic_error("band envelope: a single-precision spectrum");
    const int n = m_impl->fft->size();
    if (shape)
        return envelope(bandBins(*shape, n, rateHz, skirtDb), maxStep);
    // The whole band: every bin but the Nyquist one, bin 0 halved.
    const BinRange r = skirtBins(nullptr, n, rateHz, skirtDb);
    return powerOf(*m_impl->fft, m_length, r.lo, r.hi, maxStep, [r](fftw::Complex* d, const fftw::Complex* x, int) {
        for (int k = r.lo; k <= r.hi; ++k)
            d[k - r.lo] = x[k] * binWeight(nullptr, k, 1.0);
    });
}

Envelope SegmentSpectrum::envelope(const BandWeights& weights, double maxStep) const
{
    if (m_impl->precision != Precision::Double)
        throw std::logic_error("band envelope: a single-precision spectrum");
    return powerOf(*m_impl->fft, m_length, weights.kLo, weights.kHi, maxStep, weightedFill(weights));
}

namespace {

// Points per n samples for an envelope at `widths` times the band's width
// (at least 1: the sums' grid).
int pointsForWidths(const BandWeights& weights, double widths)
{
    const double bins = widths * (weights.shape.f2 - weights.shape.f1) / weights.binHz;
    return std::max(1, static_cast<int>(std::min(std::ceil(bins), 1e9)));
}

} // namespace

int SegmentSpectrum::envelopePoints(const BandWeights& weights, double maxStep, double widths) const
{
    return envelopeGrid(m_impl->fft->size(), m_length, weights.kLo, weights.kHi, maxStep,
                        pointsForWidths(weights, widths))
        .count;
}

double SegmentSpectrum::perBinStep(const BandWeights& weights, double maxStep) const
{
    return envelopeGrid(m_impl->fft->size(), m_length, weights.kLo, weights.kHi, maxStep).step;
}

double SegmentSpectrum::envelopeSums(const BandWeights& weights, double maxStep, double widths,
                                     std::span<double> prefix) const
{
    if (m_impl->precision != Precision::Single)
        throw std::logic_error("band envelope sums: a double-precision spectrum");
    return bandEnvelope<fftw::ComplexSingle>(*m_impl->fft, m_impl->fft->spectrumSingle(), m_length, weights.kLo,
                                             weights.kHi, maxStep, pointsForWidths(weights, widths),
                                             weightedFillSingle(weights),
                                             [prefix](const fftw::ComplexSingle* z, int count, double scale2) {
                                                 if (prefix.size() != static_cast<std::size_t>(count) + 1)
                                                     throw std::length_error("band envelope sums: wrong length");
                                                 prefixOfPowers(z, count, scale2, prefix.data());
                                             });
}

void setVectorPaths(bool on)
{
    vectorPathsOn.store(on, std::memory_order_relaxed);
}

bool vectorPaths()
{
#if defined(__x86_64__)
    return haveAvx2();
#else
    return false;
#endif
}

} // namespace Dovrin::bands
