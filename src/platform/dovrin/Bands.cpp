#include "platform/dovrin/Bands.h"

#include "platform/dovrin/Fft.h"
#include "platform/dovrin/Memory.h"
#include "platform/dovrin/WorkspaceItem.h"

#include <algorithm>
#include <cmath>
#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <memory>
#include <mutex>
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

// binWeight of bins lo..hi into w[0..hi-lo]. A table of 2^18-point data
// holds over a million weights, three divisions and a root each, and a
// new length's first analysis waits for them. Eight bins go at a time
// where the processor has AVX-512, two with SSE2, the rest one by one;
// every path does the same IEEE operations in the same order as
// BandShape::magnitude (this file is built without fused multiply-adds,
// which the AVX-512 path could otherwise use), so the weights are the same
// to the bit.
#if defined(__x86_64__)
// Bins k.. of lo..hi, eight at a time, into w[k - lo..]; returns the first
// bin not done.
__attribute__((target("avx512f"))) int bandWeights8(const BandShape& shape, int lo, int k, int hi, double binHz,
                                                    double* w)
{
    const __m512d fm = _mm512_set1_pd(shape.fm);
    const __m512d qr = _mm512_set1_pd(shape.qr);
    const __m512d bin = _mm512_set1_pd(binHz);
    const __m512d one = _mm512_set1_pd(1.0);
    for (; k + 7 <= hi; k += 8) {
        const __m512d f = _mm512_mul_pd(_mm512_set_pd(k + 7, k + 6, k + 5, k + 4, k + 3, k + 2, k + 1, k), bin);
        const __m512d omega = _mm512_mul_pd(qr, _mm512_sub_pd(_mm512_div_pd(f, fm), _mm512_div_pd(fm, f)));
        const __m512d o2 = _mm512_mul_pd(omega, omega);
        const __m512d o6 = _mm512_mul_pd(_mm512_mul_pd(o2, o2), o2);
        // The zero-masked root with every lane set: GCC 12 warns on the plain
        // one's undefined merge source.
        _mm512_storeu_pd(w + (k - lo), _mm512_div_pd(one, _mm512_maskz_sqrt_pd(0xFF, _mm512_add_pd(one, o6))));
    }
    return k;
}

bool haveAvx512()
{
    static const bool have = __builtin_cpu_supports("avx512f");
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
    if (haveAvx512())
        k = bandWeights8(shape, lo, k, hi, binHz, w);
#endif
#if defined(__SSE2__)
    const __m128d fm = _mm_set1_pd(shape.fm);
    const __m128d qr = _mm_set1_pd(shape.qr);
    const __m128d bin = _mm_set1_pd(binHz);
    const __m128d one = _mm_set1_pd(1.0);
    for (; k + 1 <= hi; k += 2) {
        const __m128d f = _mm_mul_pd(_mm_set_pd(k + 1, k), bin);
        const __m128d omega = _mm_mul_pd(qr, _mm_sub_pd(_mm_div_pd(f, fm), _mm_div_pd(fm, f)));
        const __m128d o2 = _mm_mul_pd(omega, omega);
        const __m128d o6 = _mm_mul_pd(_mm_mul_pd(o2, o2), o2);
        _mm_storeu_pd(w + (k - lo), _mm_div_pd(one, _mm_sqrt_pd(_mm_add_pd(one, o6))));
    }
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

EnvelopeGrid envelopeGrid(int n, int length, int kLo, int kHi, double maxStep)
{
    EnvelopeGrid g{};
    const int bins = std::max(1, kHi - kLo + 1);
    g.minPoints = static_cast<int>(std::ceil(n / std::max(maxStep, 1e-9)));
    g.m = niceFftSize(std::max({bins, g.minPoints, 2}));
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
// data `length` long), bin k weighted by weight(k): write(z, count, scale2)
// receives its points 0..count-1, unnormalised (scale2 |z|^2 is the
// envelope power), and the step is returned. The segment's samples are
// spent once transformed, so its sample buffer is the band transform's work
// buffer wherever it holds one.
template <class Weight, class Write>
double bandEnvelope(fftw::RealFft& segment, int length, int kLo, int kHi, double maxStep, Weight weight, Write write)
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
        for (int k = kLo; k <= kHi; ++k)
            d[k - kLo] = x[k] * weight(k);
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

Envelope powerOf(fftw::RealFft& segment, int length, int kLo, int kHi, double maxStep, auto weight)
{
    Envelope env{scratch(kEnvelopeSlot)};
    env.step = bandEnvelope(segment, length, kLo, kHi, maxStep, weight,
                            [&env](const fftw::Complex* z, int count, double scale2) {
                                memory::resizeForOverwrite(env.power, static_cast<std::size_t>(count));
                                for (int j = 0; j < count; ++j)
                                    env.power[static_cast<std::size_t>(j)] = power(z[j], scale2);
                            });
    return env;
}

} // namespace

std::shared_ptr<const std::vector<BandWeights>> thirdOctaveWeights(int n, double rateHz, double skirtDb)
{
    struct Key {
        int n;
        double rate;
        double skirt;
        bool operator==(const Key&) const = default;
    };
    using Shared = std::shared_ptr<const std::vector<BandWeights>>;
    // The tables of the last few sizes, the most recent last: a session
    // analyses data of a few lengths (short and long measurements, files
    // read back), and each length asks for its own size. At most about
    // 20 MB (a 2^18-point table holds about 10 MB, shorter ones less).
    constexpr std::size_t kKept = 3;
    static std::mutex lock;
    // Never destroyed, like the FFT plans: callers on other threads may
    // still be running during static destruction.
    static auto& tables = *new std::vector<std::pair<Key, Shared>>;

    const Key wanted{std::max(2, n), rateHz, skirtDb};
    std::lock_guard<std::mutex> guard(lock);
    for (auto it = tables.begin(); it != tables.end(); ++it)
        if (it->first == wanted) {
            std::rotate(it, it + 1, tables.end());
            return tables.back().second;
        }
    // The bands and the block their weights lie in, owned together.
    struct Table {
        std::vector<BandWeights> bands;
        memory::Block block;
        explicit Table(std::vector<BandWeights> b, std::size_t points)
            : bands(std::move(b)), block(points * sizeof(double), memory::Block::Unset{})
        {}
    };
    std::vector<BandWeights> bandsOf(kThirdOctaveBands);
    std::size_t points = 0;
    for (int b = 0; b < kThirdOctaveBands; ++b) {
        const BandShape shape = thirdOctave(b);
        const BinRange r = skirtBins(&shape, wanted.n, rateHz, skirtDb);
        BandWeights& bw = bandsOf[static_cast<std::size_t>(b)];
        bw.kLo = r.lo;
        bw.kHi = r.hi;
        points += static_cast<std::size_t>(std::max(0, r.hi - r.lo + 1));
    }
    auto t = std::make_shared<Table>(std::move(bandsOf), points);
    double* w = static_cast<double*>(t->block.data());
    const double binHz = rateHz / wanted.n;
    for (int b = 0; b < kThirdOctaveBands; ++b) {
        BandWeights& bw = t->bands[static_cast<std::size_t>(b)];
        const std::size_t count = static_cast<std::size_t>(std::max(0, bw.kHi - bw.kLo + 1));
        bandWeights(thirdOctave(b), bw.kLo, bw.kHi, binHz, w);
        bw.w = std::span<const double>(w, count);
        w += count;
    }
    if (tables.size() >= kKept)
        tables.erase(tables.begin());
    tables.emplace_back(wanted, Shared(t, &t->bands));
    return tables.back().second;
}

Envelope SegmentSpectrum::envelope(const BandShape* shape, double rateHz, double skirtDb, double maxStep) const
{
    const int n = m_impl->fft->size();
    const double binHz = rateHz / n;
    const BinRange r = skirtBins(shape, n, rateHz, skirtDb);
    return powerOf(*m_impl->fft, m_length, r.lo, r.hi, maxStep, [&](int k) { return binWeight(shape, k, binHz); });
}

namespace {

auto tableWeight(const BandWeights& weights)
{
    return [w = weights.w, kLo = weights.kLo](int k) { return w[static_cast<std::size_t>(k - kLo)]; };
}

} // namespace

Envelope SegmentSpectrum::envelope(const BandWeights& weights, double maxStep) const
{
    return powerOf(*m_impl->fft, m_length, weights.kLo, weights.kHi, maxStep, tableWeight(weights));
}

int SegmentSpectrum::envelopePoints(const BandWeights& weights, double maxStep) const
{
    return envelopeGrid(m_impl->fft->size(), m_length, weights.kLo, weights.kHi, maxStep).count;
}

double SegmentSpectrum::envelopeSums(const BandWeights& weights, double maxStep, std::span<double> prefix) const
{
    return bandEnvelope(*m_impl->fft, m_length, weights.kLo, weights.kHi, maxStep, tableWeight(weights),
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
