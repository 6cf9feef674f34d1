// The signal-processing library's shared buffers and tables: the band
// weights against the band shape itself, band envelopes that share one work
// buffer, transforms that plan a direction only when they run it,
// aligned zeroed blocks, the start-up warm-up beside running analyses, and the
// workspaces that hold what the library keeps for each caller.

#include "platform/dovrin/Bands.h"
#include "platform/dovrin/BuiltInWisdom.h"
#include "platform/dovrin/Decay.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/Fft.h"
#include "platform/dovrin/Memory.h"
#include "platform/dovrin/Workspace.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Dovrin::bands::BandShape;
using Dovrin::bands::SegmentSpectrum;

std::vector<std::int16_t> noise(int n, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_int_distribution<int> d(-8000, 8000);
    std::vector<std::int16_t> s(static_cast<std::size_t>(n));
    for (auto& v : s)
        v = static_cast<std::int16_t>(d(gen));
    return s;
}

// Every weight is the band's magnitude at its bin to 1e-6 of it (single
// precision's rounding and one Newton step; a ten-thousandth of a decibel
// in a band's energy; bin 0 halved), however the bins are asked for: all of a band's
// at once, or in runs of one to thirteen bins, so the eight-bin steps start on
// every offset and the bins left over go one by one. The sizes have bands
// that start at bin 0, and a band taken without a skirt reaches 1200 times
// its centre, past where the eight-bin steps stop.
// The band code's tests run twice: with its vector paths where the
// processor has them, and with the value-by-value code forced, which
// otherwise runs only on the last few values of each array.
class BandPaths : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { Dovrin::bands::setVectorPaths(GetParam()); }
    void TearDown() override { Dovrin::bands::setVectorPaths(true); }
};
INSTANTIATE_TEST_SUITE_P(Paths, BandPaths, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Vector" : "Scalar"; });

TEST_P(BandPaths, WeightsEqualTheBandShapeAtEveryBin)
{
    struct Case {
        int n;
        double rate;
        double skirtDb;
    };
    bool sawBinZero = false;
    std::vector<double> w;
    for (const Case c : {Case{288000, 48000.0, 70.0}, Case{4096, 44100.0, 70.0}, Case{1001, 8000.0, 70.0},
                         Case{288000, 48000.0, 0.0}}) {
        for (int b = 0; b < Dovrin::bands::kThirdOctaveBands; ++b) {
            const BandShape shape = Dovrin::bands::thirdOctave(b);
            const Dovrin::bands::BandWeights band = Dovrin::bands::bandBins(shape, c.n, c.rate, c.skirtDb);
            if (band.kLo > band.kHi)
                continue; // above half the rate
            sawBinZero = sawBinZero || band.kLo == 0;
            for (const int run : {0, 1, 3, 7, 9, 13}) {
                w.assign(static_cast<std::size_t>(band.kHi - band.kLo + 1), -1.0);
                for (int k0 = band.kLo; k0 <= band.kHi; k0 += run > 0 ? run : band.kHi - band.kLo + 1) {
                    const int k1 = run > 0 ? std::min(band.kHi, k0 + run - 1) : band.kHi;
                    Dovrin::bands::weightsOf(band, k0, k1, w.data() + (k0 - band.kLo));
                }
                for (int k = band.kLo; k <= band.kHi; ++k) {
                    const double expected = shape.magnitude(k * c.rate / c.n) * (k == 0 ? 0.5 : 1.0);
                    ASSERT_NEAR(w[static_cast<std::size_t>(k - band.kLo)], expected, 1e-6 * expected)
                        << "n " << c.n << " band " << b << " bin " << k << " run " << run;
                }
            }
        }
    }
    EXPECT_TRUE(sawBinZero);
}

std::vector<double> envelopeOf(const SegmentSpectrum& s, const BandShape* shape, double maxStep)
{
    const Dovrin::bands::Envelope e = s.envelope(shape, 48000.0, 70.0, maxStep);
    return e.power;
}

// The bands of one analysis share a work buffer (and the segment's own sample
// buffer): a band's envelope must not depend on the bands taken before it,
// wide or narrow, coarse or at the full rate, from the same segment or another.
TEST(BandEnvelopes, DoNotDependOnTheBandsTakenBefore)
{
    const auto a = noise(20000, 1u);
    const auto b = noise(30000, 2u);
    const BandShape narrow = Dovrin::bands::thirdOctave(8); // 125 Hz
    const BandShape wide = Dovrin::bands::thirdOctave(27);  // 10 kHz

    std::vector<double> first;
    {
        const SegmentSpectrum s(a.data(), 20000, 32000);
        first = envelopeOf(s, &narrow, 48.0);
    }
    {
        const SegmentSpectrum other(b.data(), 30000, 40000);
        envelopeOf(other, nullptr, 1.0); // the whole band at the full rate: the largest work
        const SegmentSpectrum s(a.data(), 20000, 32000);
        envelopeOf(s, &wide, 48.0);
        envelopeOf(s, nullptr, 1.0);
        EXPECT_EQ(envelopeOf(s, &narrow, 48.0), first);
        const std::vector<double> wideAgain = envelopeOf(s, &wide, 48.0);
        const SegmentSpectrum fresh(a.data(), 20000, 32000);
        EXPECT_EQ(envelopeOf(fresh, &wide, 48.0), wideAgain);
    }
}

// The sums of a band sampled at a few times its width, its skirt's bins
// folded onto the points and in single precision, against the envelope
// with a point per bin in double precision: the energy between the
// boundaries the analyses read (from just before the onset, the clarity
// and definition times, the fit ranges) within 0.3 % of it, about a
// hundredth of a decibel, for bands that keep a point per bin (a low one
// and the top one) and bands that fold (onto the 1 ms step, onto the
// smallest fold's size, onto a size of their own), on a direct sound and a
// decaying room tail.
TEST_P(BandPaths, FoldedSumsMatchAPointPerBin)
{
    constexpr int kRate = 48000, kN = 288000, kLength = 262145, kOnset = 2400;
    std::vector<std::int16_t> s(static_cast<std::size_t>(kLength), 0);
    const auto tail = noise(kLength, 4u);
    for (int i = kOnset; i < kLength; ++i)
        s[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(tail[static_cast<std::size_t>(i)] * std::exp(-(i - kOnset) / 6000.0));
    s[kOnset] = 30000;
    const SegmentSpectrum single(s.data(), kLength, kN, SegmentSpectrum::Precision::Single);
    const SegmentSpectrum perBin(s.data(), kLength, kN);
    for (const int b : {8, 14, 20, 25, 30}) {
        const Dovrin::bands::BandWeights w = Dovrin::bands::bandBins(Dovrin::bands::thirdOctave(b), kN, kRate, 70.0);
        std::vector<double> folded(static_cast<std::size_t>(single.envelopePoints(w, 48.0, 4.0)) + 1);
        const double step = single.envelopeSums(w, 48.0, 4.0, folded);
        const double binStep = single.perBinStep(w, 48.0);
        if (b == 14 || b == 20 || b == 25) {
            EXPECT_GT(step, 1.5 * binStep) << "band " << b << " folds";
        }
        const BandShape shape = Dovrin::bands::thirdOctave(b);
        const std::vector<double> power = envelopeOf(perBin, &shape, 48.0);
        ASSERT_NEAR(binStep * static_cast<double>(power.size()), step * (static_cast<double>(folded.size()) - 1.0),
                    step + binStep);
        std::vector<double> prefix(power.size() + 1, 0.0);
        for (std::size_t j = 0; j < power.size(); ++j)
            prefix[j + 1] = prefix[j] + power[j];
        // Energy up to index x, as the analyses read it; the folded grid's
        // times are read half the steps' difference later.
        auto upTo = [](const std::vector<double>& p, double x) {
            const auto i = static_cast<std::size_t>(std::floor(x));
            return p[i] + (x - static_cast<double>(i)) * (p[i + 1] - p[i]);
        };
        // The windows between the boundaries: the first holds the direct
        // sound, whose energy the coarser sampling integrates least well.
        const double ms[] = {-5.0, 50.0, 80.0, 200.0, 1000.0, 4000.0};
        for (std::size_t i = 0; i + 1 < std::size(ms); ++i) {
            auto energy = [&](const std::vector<double>& p, double s0, double shift, double scale) {
                const double t0 = kOnset + ms[i] * kRate / 1000.0, t1 = kOnset + ms[i + 1] * kRate / 1000.0;
                return (upTo(p, t1 / s0 + shift) - upTo(p, t0 / s0 + shift)) * scale;
            };
            const double want = energy(prefix, binStep, 0.0, 1.0);
            const double got = energy(folded, step, 0.5 * (1.0 - binStep / step), step / binStep);
            EXPECT_NEAR(got, want, 3e-3 * want) << "band " << b << " from " << ms[i] << " ms";
        }
    }
}

// The vector and the value-by-value code give the same weights and the
// same sums: the weights to single precision's rounding, the sums, formed
// four at a time or one by one, to the rounding of their order.
TEST(BandEnvelopes, ScalarAndVectorPathsGiveTheSameSums)
{
    if (!Dovrin::bands::vectorPaths())
        GTEST_SKIP() << "this processor runs the value-by-value code only";
    constexpr int kRate = 48000, kN = 288000, kLength = 262145;
    const auto s = noise(kLength, 5u);
    const SegmentSpectrum spectrum(s.data(), kLength, kN, SegmentSpectrum::Precision::Single);
    struct Run {
        std::vector<std::vector<double>> weights, sums;
    };
    auto run = [&](bool vector) {
        Dovrin::bands::setVectorPaths(vector);
        Run r;
        for (int b = 0; b < Dovrin::bands::kThirdOctaveBands; ++b) {
            const Dovrin::bands::BandWeights w =
                Dovrin::bands::bandBins(Dovrin::bands::thirdOctave(b), kN, kRate, 70.0);
            if (w.kLo > w.kHi)
                continue;
            r.weights.emplace_back(static_cast<std::size_t>(w.kHi - w.kLo + 1));
            Dovrin::bands::weightsOf(w, w.kLo, w.kHi, r.weights.back().data());
            r.sums.emplace_back(static_cast<std::size_t>(spectrum.envelopePoints(w, 48.0, 4.0)) + 1);
            spectrum.envelopeSums(w, 48.0, 4.0, r.sums.back());
        }
        Dovrin::bands::setVectorPaths(true);
        return r;
    };
    const Run vector = run(true);
    const Run scalar = run(false);
    ASSERT_EQ(vector.sums.size(), scalar.sums.size());
    for (std::size_t b = 0; b < vector.sums.size(); ++b) {
        ASSERT_EQ(vector.weights[b].size(), scalar.weights[b].size());
        for (std::size_t k = 0; k < vector.weights[b].size(); ++k)
            ASSERT_NEAR(vector.weights[b][k], scalar.weights[b][k], 2e-6 * scalar.weights[b][k]) << b << " " << k;
        ASSERT_EQ(vector.sums[b].size(), scalar.sums[b].size());
        for (std::size_t j = 0; j < vector.sums[b].size(); ++j)
            ASSERT_NEAR(vector.sums[b][j], scalar.sums[b][j], 1e-5 * scalar.sums[b].back() + 1e-9) << b << " " << j;
    }
}

// A transform plans each direction when it first runs it: forward then
// inverse gives n times the input, in either order of first use, from
// buffers that start as zeros, and the in-place inverse on a shared buffer gives what a
// transform object gives.
TEST(Transforms, EachDirectionRunsItsOwnPlan)
{
    for (const int n : {1, 6, 250, 6000, 2048}) {
        Dovrin::fftw::RealFft r(n);
        for (int i = 0; i < r.bins(); ++i)
            ASSERT_EQ(r.spectrum()[i], Dovrin::fftw::Complex(0.0)) << n;
        for (int i = 0; i < r.size(); ++i)
            ASSERT_EQ(r.time()[i], 0.0) << n;
        Dovrin::fftw::ComplexFft c(n);
        for (int i = 0; i < r.size(); ++i)
            r.time()[i] = (i * 7 % 11) - 5.0;
        for (int i = 0; i < n; ++i)
            c.data()[i] = Dovrin::fftw::Complex((i * 5 % 9) - 4.0, (i % 3) - 1.0);
        const std::vector<double> x(r.time(), r.time() + r.size());
        const std::vector<Dovrin::fftw::Complex> z(c.data(), c.data() + n);

        r.forward();
        r.inverse();
        c.inverse(); // the inverse first this time
        Dovrin::fftw::ComplexBuffer shared;
        Dovrin::fftw::Complex* d = shared.points(n, 2 * n);
        std::copy(c.data(), c.data() + n, d);
        c.forward();
        for (int i = 0; i < r.size(); ++i)
            EXPECT_NEAR(r.time()[i], r.size() * x[static_cast<std::size_t>(i)], 1e-9 * n) << n;
        for (int i = 0; i < n; ++i) {
            EXPECT_NEAR(c.data()[i].real(), n * z[static_cast<std::size_t>(i)].real(), 1e-9 * n) << n;
            EXPECT_NEAR(c.data()[i].imag(), n * z[static_cast<std::size_t>(i)].imag(), 1e-9 * n) << n;
        }
        // d holds the inverse of z: its inverse again is n times z reversed.
        Dovrin::fftw::inverseInPlace(d, n);
        for (int i = 0; i < n; ++i) {
            const Dovrin::fftw::Complex want = static_cast<double>(n) * z[static_cast<std::size_t>((n - i) % n)];
            EXPECT_NEAR(std::abs(d[i] - want), 0.0, 1e-9 * n) << n << " point " << i;
        }
    }
    // A transform of the size of a long measurement's bands.
    Dovrin::fftw::RealFft big(288000);
    EXPECT_EQ(big.spectrum()[big.bins() - 1], Dovrin::fftw::Complex(0.0));
    big.time()[3] = 1.0;
    big.forward();
    big.inverse();
    EXPECT_NEAR(big.time()[3], 288000.0, 1e-6);
    EXPECT_NEAR(big.time()[4], 0.0, 1e-6);
}

// The build's wisdom is FFTW's own text for this FFTW, so a first analysis
// builds its plans without searching for them; broken or foreign text would
// only cost that time again, unseen.
TEST(Transforms, BuiltInWisdomIsTakenByThisFftw)
{
    const char* wisdom = Dovrin::fftw::builtInSingleWisdom();
    ASSERT_NE(wisdom, nullptr);
    EXPECT_NE(std::string(wisdom).find("fftwf_wisdom"), std::string::npos);
    EXPECT_EQ(fftwf_import_wisdom_from_string(wisdom), 1);
}

// The single-precision forward transform (of even sizes through a complex
// transform of half the size) gives the double-precision spectrum to
// single precision, at every bin: 0, the Nyquist bin, a quarter of the
// rate, and both halves of the pairs it works out together.
TEST(Transforms, SinglePrecisionForwardMatchesTheDoubleOne)
{
    for (const int n : {2, 6, 250, 1001, 2048, 288000}) {
        Dovrin::fftw::RealFft d(n), f(n, Dovrin::fftw::Buffers::Workspace);
        const auto samples = noise(n, 7u);
        for (int i = 0; i < n; ++i) {
            d.time()[i] = samples[static_cast<std::size_t>(i)];
            f.timeSingle()[i] = static_cast<float>(samples[static_cast<std::size_t>(i)]);
        }
        d.forward();
        f.forwardSingle();
        double peak = 0.0;
        for (int k = 0; k < d.bins(); ++k)
            peak = std::max(peak, std::abs(d.spectrum()[k]));
        for (int k = 0; k < d.bins(); ++k) {
            const Dovrin::fftw::Complex got(f.spectrumSingle()[k].real(), f.spectrumSingle()[k].imag());
            ASSERT_NEAR(std::abs(got - d.spectrum()[k]), 0.0, 1e-6 * peak) << "n " << n << " bin " << k;
        }
    }
}

TEST(Memory, BlocksStartAsAlignedZeros)
{
    for (const std::size_t bytes : {std::size_t{1000}, std::size_t{3} << 20}) {
        Dovrin::memory::Block block(bytes);
        ASSERT_EQ(block.size(), bytes);
        ASSERT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % 64, 0u);
        auto* b = static_cast<unsigned char*>(block.data());
        for (std::size_t i = 0; i < bytes; i += 4093)
            ASSERT_EQ(b[i], 0u) << bytes;
        EXPECT_EQ(b[bytes - 1], 0u);
        b[0] = 1;
        b[bytes - 1] = 2;
        EXPECT_EQ(b[0] + b[bytes - 1], 3);
    }

    std::vector<double> w(3, 1.0);
    Dovrin::memory::resizeForOverwrite(w, 1 << 17);
    EXPECT_EQ(w.size(), 1u << 17);
    Dovrin::memory::resizeForOverwrite(w, 10);
    EXPECT_EQ(w.size(), 10u);
}

// The onset is where the sound first rises clear of the noise ahead of it,
// no more than 20 dB under its peak: never a noise sample that happens to
// come within 20 dB of a peak standing less than some 30 dB over the
// noise, still a first arrival a few milliseconds before the strongest.
TEST(Onset, IsWhereTheSoundRisesClearOfTheLeadsNoise)
{
    constexpr int kRate = 48000;
    constexpr int kAt = 2400; // 50 ms of lead
    std::normal_distribution<double> g(0.0, 1.0);
    auto lead = [&](double rms, unsigned seed) {
        std::mt19937 random(seed);
        std::vector<std::int16_t> s(24000);
        for (std::int16_t& v : s)
            v = static_cast<std::int16_t>(std::nearbyint(rms * g(random)));
        return s;
    };
    // A direct sound 28 dB over Gaussian noise: some noise sample ahead of it
    // comes within 20 dB of it in almost every draw.
    for (unsigned seed = 0; seed < 20; ++seed) {
        std::vector<std::int16_t> s = lead(1000.0, seed);
        s[kAt] = 25000;
        EXPECT_EQ(Dovrin::decay::onsetSample(s.data(), 0, static_cast<int>(s.size()), kRate), kAt) << seed;
    }
    struct Case {
        const char* name;
        int at; // a first sample before the peak
        std::int16_t first;
        int want; // the onset; kAt for the peak itself
        int from = 0;
    };
    const Case cases[] = {
        {"first arrival 5 ms ahead", kAt - 240, 15000, kAt - 240},
        {"exactly 20 dB under the peak", kAt - 96, 3000, kAt - 96},
        {"just short of 20 dB", kAt - 96, 2999, kAt},
        {"a lone sample 30 ms ahead", kAt - 1440, 20000, kAt},
        {"ahead of the search's start", kAt - 96, 15000, kAt, kAt - 50},
    };
    for (const Case& c : cases) {
        std::vector<std::int16_t> s = lead(3.0, 7);
        s[static_cast<std::size_t>(c.at)] = c.first;
        s[kAt] = 30000;
        EXPECT_EQ(Dovrin::decay::onsetSample(s.data(), c.from, static_cast<int>(s.size()), kRate), c.want) << c.name;
    }
    // A diffuse sound can peak well after it starts: the onset is its start.
    std::vector<std::int16_t> diffuse = lead(3.0, 9);
    std::mt19937 random(11);
    for (int i = kAt; i < static_cast<int>(diffuse.size()); ++i)
        diffuse[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(std::nearbyint(3000.0 * g(random)));
    diffuse[kAt + 3000] = 20000;
    const int onset = Dovrin::decay::onsetSample(diffuse.data(), 0, static_cast<int>(diffuse.size()), kRate);
    EXPECT_GE(onset, kAt);
    EXPECT_LT(onset, kAt + 48);

    const std::vector<std::int16_t> silence(500, 0);
    EXPECT_EQ(Dovrin::decay::onsetSample(silence.data(), 0, 500, kRate), -1);
    EXPECT_EQ(Dovrin::decay::onsetSample(silence.data(), 600, 500, kRate), -1);
}

// The program warms up on a thread of its own while the user may already be
// analysing: results on the analysing thread are those of a quiet process.
// It checks results only: no pass of the project's tests builds with a
// thread sanitizer, so a race in the shared plan caches that leaves the
// numbers alone goes unseen here.
TEST(WarmUp, BesideRunningAnalysesChangesNoResult)
{
    std::vector<std::int16_t> s(static_cast<std::size_t>(Dovrin::kDecaySamples), 0);
    const auto tail = noise(120000, 3u);
    for (int i = 0; i < 120000; ++i)
        s[static_cast<std::size_t>(2400 + i)] =
            static_cast<std::int16_t>(tail[static_cast<std::size_t>(i)] * std::exp(-i / 4000.0));
    s[2400] = 30000;
    auto analyse = [&s] {
        std::vector<float> x(1000), y(1000), out;
        Dovrin::ReverberationTime(s.data(), x.data(), y.data(), 44100, 2117, 50, 200, 31, 16, 60.0f);
        out.insert(out.end(), y.begin(), y.begin() + 31);
        Dovrin::GetETCThree(s.data(), x.data(), y.data(), 1000, 44100, 2117);
        out.insert(out.end(), y.begin(), y.end());
        return out;
    };
    std::vector<float> during;
    {
        std::jthread warm([] { Dovrin::WarmUp(44100); });
        during = analyse();
    }
    const std::int16_t kept = s[2401];
    s[2401] = static_cast<std::int16_t>(kept + 1); // other data: the next analysis is not the cached one
    analyse();
    s[2401] = kept;
    EXPECT_EQ(analyse(), during);
    Dovrin::WarmUp(0); // nothing to warm
}

// What the library keeps for a caller lies in the workspace lent to it: two
// callers alternating their data on one thread, a workspace filled on
// another thread and then lent on this one, and calls lent none all read
// what a fresh workspace reads.
TEST(Workspace, ResultsDoNotDependOnTheWorkspaceOrTheThreadThatFilledIt)
{
    auto room = [](unsigned seed, int length) {
        std::vector<std::int16_t> s(static_cast<std::size_t>(Dovrin::kDecaySamples), 0);
        const auto tail = noise(length, seed);
        for (int i = 0; i < length; ++i)
            s[static_cast<std::size_t>(2400 + i)] =
                static_cast<std::int16_t>(tail[static_cast<std::size_t>(i)] * std::exp(-i / 5000.0));
        s[2400] = 30000;
        return s;
    };
    const auto a = room(11u, 100000);
    const auto b = room(12u, 60000);
    auto analyse = [](const std::vector<std::int16_t>& s) {
        std::vector<float> x(1000), y(1000), out;
        Dovrin::ReverberationTime(s.data(), x.data(), y.data(), 48000, 2304, 50, 200, 31, 16, 60.0f);
        out.insert(out.end(), y.begin(), y.begin() + 31);
        Dovrin::RTClarity(s.data(), x.data(), y.data(), 48000, 2304, 31, 16, 80);
        out.insert(out.end(), y.begin(), y.begin() + 31);
        Dovrin::GetETCThree(s.data(), x.data(), y.data(), 1000, 48000, 2304);
        out.insert(out.end(), y.begin(), y.end());
        return out;
    };
    auto freshly = [&](const std::vector<std::int16_t>& s) {
        Dovrin::Workspace fresh;
        const Dovrin::Workspace::Use use(fresh);
        return analyse(s);
    };
    const auto expectA = freshly(a);
    const auto expectB = freshly(b);

    Dovrin::Workspace one, two;
    for (int round = 0; round < 2; ++round) {
        {
            const Dovrin::Workspace::Use use(one);
            EXPECT_EQ(analyse(a), expectA);
            {
                const Dovrin::Workspace::Use nested(two);
                EXPECT_EQ(analyse(b), expectB);
            }
            EXPECT_EQ(analyse(a), expectA); // `one` again after the nested use
        }
        EXPECT_EQ(analyse(b), expectB); // the thread's own
    }

    // A workspace filled on another thread, beside the warm-up (which keeps
    // nothing in the workspace it runs under), then lent on this one.
    Dovrin::Workspace filled;
    std::thread([&] {
        const Dovrin::Workspace::Use use(filled);
        Dovrin::WarmUp(48000);
        analyse(b);
    }).join();
    const Dovrin::Workspace::Use use(filled);
    EXPECT_EQ(analyse(b), expectB);
    EXPECT_EQ(analyse(a), expectA);
    filled.clear();
    EXPECT_EQ(analyse(a), expectA);
}

} // namespace
