// The acquisition transforms of the signal-processing library: both
// deconvolutions at their common scale, the alignment, the filters and the
// band level.

#include "platform/dovrin/Dovrin.h"
#include "platform/velk/TestSignal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

// Tolerances below are set as fractions of the 16-bit full scale.
constexpr double kFullScale = 32768.0;

// The sequence bits as the analyses rebuild them before the transform.
std::vector<std::int16_t> analysisSequence(int order)
{
    // For order 12 the seed loop starts at index 0 and overwrites this slot; the other orders
    // leave it, since their bits are read from index 1 (see firstBit).
    std::vector<std::int16_t> s(524289, 0);
    s[0] = -15000; // stale sample left by an earlier build; never a bit here
    switch (order) {
    case 18:
        // Seeds 18 ones, then each new bit is the XOR of two earlier ones, filling up to index
        // 262161.
        for (int i = 1; i <= 18; ++i)
            s[i] = 1;
        for (int d = 1; d <= 262143; ++d)
            s[d + 18] = s[d + 11] ^ s[d];
        break;
    case 15:
        for (int i = 1; i <= 15; ++i)
            s[i] = 1;
        // Each new bit is the XOR of eight earlier bits.
        for (int i = 1; i <= 32768; ++i)
            s[i + 15] = s[i + 13] ^ s[i + 11] ^ s[i + 9] ^ s[i + 8] ^ s[i + 7] ^ s[i + 4] ^ s[i + 3] ^ s[i];
        break;
    case 12:
        for (int i = 0; i <= 12; ++i)
            s[i] = 1;
        for (int i = 0; i <= 4096; ++i)
            s[i + 12] = s[i + 9] ^ s[i + 8] ^ s[i + 5] ^ s[i];
        break;
    case 10:
        for (int i = 1; i <= 10; ++i)
            s[i] = 1;
        for (int i = 1; i <= 2048; ++i)
            s[i + 10] = s[i + 3] ^ s[i];
        break;
    }
    return s;
}

int firstBit(int order)
{
    // Order 12 builds its bits from index 0, the other orders from index 1.
    return order == 12 ? 0 : 1;
}

// One delayed, scaled copy of the played signal in the simulated path.
struct Tap {
    int lag;
    double gain;
};

// One period of the sequence played at +-amplitude (sample j from bit j)
// through the path `taps`, circularly, as a recording in steady state.
std::vector<std::int16_t> mlsRecording(const std::vector<std::int16_t>& seq, int order, const std::vector<Tap>& taps,
                                       double amplitude)
{
    const int len = (1 << order) - 1;
    const int first = firstBit(order);
    // The slot past the period keeps the 12345 filler; ReturnsTheTaps expects the transform to
    // zero it.
    std::vector<std::int16_t> y(static_cast<std::size_t>(len) + 1, 12345);
    for (int j = 0; j < len; ++j) {
        double v = 0.0;
        for (const Tap& t : taps) {
            // The double modulo keeps the index in range for negative j - lag: j 0, lag 5, len
            // 1023 gives (-5 + 1023) % 1023 = 1018.
            const int bit = seq[first + ((j - t.lag) % len + len) % len];
            // Bit 1 plays -amplitude and bit 0 +amplitude, the same sign rule for every tap.
            v += t.gain * (bit ? -amplitude : amplitude);
        }
        y[j] = static_cast<std::int16_t>(std::nearbyint(v));
    }
    return y;
}

class HadamardTransform : public ::testing::TestWithParam<int> {};

TEST_P(HadamardTransform, ReturnsTheTapsOfTheRecordedPathAtTheUnitPathScale)
{
    const int order = GetParam();
    const int len = (1 << order) - 1;
    const auto seq = analysisSequence(order);
    // Negative gains and a lag of 40 check that sign and place both survive the transform.
    const std::vector<Tap> taps{{0, 0.5}, {1, -0.3}, {5, 0.2}, {40, -0.1}};
    auto data = mlsRecording(seq, order, taps, 15000.0);

    Dovrin::FastHadamardTransform(data.data(), seq.data(), order);

    std::vector<double> expected(static_cast<std::size_t>(len), 0.0);
    for (const Tap& t : taps)
        expected[static_cast<std::size_t>(t.lag)] = 30000.0 * t.gain;
    double worst = 0.0;
    for (int k = 0; k < len; ++k)
        worst = std::max(worst, std::abs(data[k] - expected[static_cast<std::size_t>(k)]));
    // 1e-3 of full scale is about 32.8 counts.
    EXPECT_LT(worst, 1e-3 * kFullScale) << "order " << order;
    // Tap 0 should be near 15000 (0.5 × 30000) and tap 1 near -9000, each with a margin of 100
    // counts.
    EXPECT_GT(data[0], 14900); // sign of each tap kept
    EXPECT_LT(data[1], -8900);
    EXPECT_EQ(data[len], 0);
}

TEST_P(HadamardTransform, UnitPathGivesTheTwoValuedAutocorrelation)
{
    const int order = GetParam();
    const int len = (1 << order) - 1;
    const auto seq = analysisSequence(order);
    auto data = mlsRecording(seq, order, {{0, 1.0}}, 15000.0);

    Dovrin::FastHadamardTransform(data.data(), seq.data(), order);

    EXPECT_EQ(data[0], 30000);
    // Every lag but 0 should hold -30000/len rounded: order 10 gives -30000/1023 ≈ -29.3, so -29.
    const auto off = static_cast<std::int16_t>(std::nearbyint(-30000.0 / len));
    for (int k = 1; k < len; ++k)
        ASSERT_EQ(data[k], off) << "lag " << k;
}

INSTANTIATE_TEST_SUITE_P(Orders, HadamardTransform, ::testing::Values(10, 12, 15, 18));

TEST(HadamardTransformEdges, OverdrivenPathSaturatesInsteadOfWrapping)
{
    const auto seq = analysisSequence(15);
    for (double gain : {2.0, -2.0}) {
        // A gain of ±2 at lag 3 would give ±60000, beyond 16 bits; the tap must clamp to the end
        // of the range with the same sign.
        auto data = mlsRecording(seq, 15, {{3, gain}}, 15000.0);
        Dovrin::FastHadamardTransform(data.data(), seq.data(), 15);
        EXPECT_EQ(data[3], gain > 0 ? 32767 : -32768);
    }
}

TEST(HadamardTransformEdges, LeavesDataAloneForASequenceThatIsNotMaximal)
{
    // An all-ones sequence is not maximal; the 1024 samples (period 1023 plus one) must come back
    // unchanged.
    std::vector<std::int16_t> ones(1025, 1);
    std::vector<std::int16_t> data(1024);
    for (int i = 0; i < 1024; ++i)
        data[i] = static_cast<std::int16_t>(i * 7 - 3000);
    const auto before = data;
    Dovrin::FastHadamardTransform(data.data(), ones.data(), 10);
    EXPECT_EQ(data, before);
}

// --- sweep deconvolution ---

std::vector<float> pinkTable()
{
    std::vector<float> t(16385, 0.0f);
    // Entry i is -5·log10(i), falling 5 per tenfold step in index; entry 0 stays 0.
    for (int i = 1; i <= 16384; ++i)
        t[i] = static_cast<float>(-5.0 * std::log10(static_cast<double>(i)));
    return t;
}

std::vector<std::int16_t> sweep(const std::vector<float>& table, int period, int rate, float f1, float f2)
{
    std::vector<std::int16_t> s(static_cast<std::size_t>(period));
    // 15000 is the peak that TestSignalSweep expects the built sweep to reach.
    Velk::BuildTestSignal(table.data(), 16384, s.data(), period, 15000, rate, f1, f2);
    return s;
}

// The reference as the analyses pass it: half a period into a two-period
// copy.
std::vector<std::int16_t> twoPeriods(const std::vector<std::int16_t>& s)
{
    // A doubled copy, so a pointer p/2 in can read a whole period without wrapping.
    std::vector<std::int16_t> two(s);
    two.insert(two.end(), s.begin(), s.end());
    return two;
}

struct SweepCase {
    int order;
    int rate;
    int delay;
    double gain;
};

class SweepDeconvolution : public ::testing::TestWithParam<SweepCase> {};

TEST_P(SweepDeconvolution, LinearPathGivesADiracAtTheUnitPathScale)
{
    const SweepCase c = GetParam();
    const int p = 1 << c.order;
    // The sweep ends just under half the rate.
    const auto x = sweep(pinkTable(), p, c.rate, 20.0f, static_cast<float>(0.4999 * c.rate));
    const auto two = twoPeriods(x);
    std::vector<std::int16_t> data(static_cast<std::size_t>(p));
    for (int i = 0; i < p; ++i)
        data[i] = static_cast<std::int16_t>(std::nearbyint(c.gain * x[((i - c.delay) % p + p) % p]));

    Dovrin::FastTDSTransform(data.data(), two.data() + p / 2, c.order);

    // The reference starts half a period in, so the Dirac lands there.
    const int at = (p / 2 + c.delay) % p;
    // The tolerance is 40 counts per unit of gain, and the off-peak limit below is 1% of the peak.
    EXPECT_NEAR(data[at], 30000.0 * c.gain, 40.0 * std::abs(c.gain));
    int offPeak = 0;
    for (int i = 0; i < p; ++i)
        if (i != at)
            offPeak = std::max(offPeak, std::abs(static_cast<int>(data[i])));
    EXPECT_LT(offPeak, 0.01 * 30000.0 * std::abs(c.gain));
}

INSTANTIATE_TEST_SUITE_P(Cases, SweepDeconvolution,
                         ::testing::Values(SweepCase{15, 48000, 0, 1.0}, SweepCase{15, 48000, 1234, -0.5},
                                           SweepCase{18, 44100, 777, 1.0}, SweepCase{12, 48000, 5, 0.25}));

TEST(SweepDeconvolutionEdges, SecondHarmonicArrivesWhereTheExponentialLawPutsIt)
{
    const int order = 16;
    const int p = 1 << order;
    const int rate = 48000;
    const float f1 = 50.0f;
    const float f2 = 9600.0f; // harmonics of the whole sweep stay below Nyquist
    const std::vector<float> flat(16385, 0.0f);
    const auto x = sweep(flat, p, rate, f1, f2);
    std::vector<std::int16_t> data(static_cast<std::size_t>(p));
    for (int i = 0; i < p; ++i)
        data[i] = static_cast<std::int16_t>(std::nearbyint(x[i] + 0.2 * x[i] * x[i] / 15000.0));

    // Here the reference is x itself, not offset, so the linear peak lands at sample 0.
    Dovrin::FastTDSTransform(data.data(), x.data(), order);

    // The samples between the 1000 Hz and 2000 Hz points of the sweep; the next check asserts that
    // the octave 2000 to 4000 Hz takes the same time.
    const double advance =
        Velk::SweepTimeOfFrequency(2000.0, p, rate, f1, f2) - Velk::SweepTimeOfFrequency(1000.0, p, rate, f1, f2);
    ASSERT_GT(advance, 1000.0);
    EXPECT_NEAR(Velk::SweepTimeOfFrequency(4000.0, p, rate, f1, f2) -
                    Velk::SweepTimeOfFrequency(2000.0, p, rate, f1, f2),
                advance, 1e-6);
    // The Dirac is limited to the sweep's band, under half of this rate.
    EXPECT_GT(data[0], 12000);
    int best = 0;
    int bestAt = -1;
    // Skips 64 samples at each end so the main peak at 0 and its circular neighbours are not taken
    // for the harmonic.
    for (int i = 64; i < p - 64; ++i) {
        if (std::abs(data[i]) > best) {
            best = std::abs(data[i]);
            bestAt = i;
        }
    }
    // The harmonic arrives one octave's time before the main peak, circularly at p - advance.
    EXPECT_NEAR(bestAt, p - advance, 3.0);
    EXPECT_GT(best, 1000);
}

TEST(SweepDeconvolutionEdges, OverdrivenPathSaturatesAndSilentReferenceGivesZeros)
{
    const int p = 1 << 14;
    const auto x = sweep(pinkTable(), p, 48000, 20.0f, 23995.2f);
    auto data = x;
    for (auto& v : data)
        v = static_cast<std::int16_t>(2 * v);
    Dovrin::FastTDSTransform(data.data(), x.data(), 14);
    EXPECT_EQ(data[0], 32767);

    std::vector<std::int16_t> silent(static_cast<std::size_t>(p), 0);
    data = x;
    Dovrin::FastTDSTransform(data.data(), silent.data(), 14);
    // A silent reference must yield zeros throughout.
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](std::int16_t v) { return v == 0; }));
}

TEST(TestSignalSweep, IsDeterministicAndPeaksAtTheAmplitude)
{
    const auto table = pinkTable();
    const auto a = sweep(table, 32768, 48000, 20.0f, 23995.2f);
    const auto b = sweep(table, 32768, 48000, 20.0f, 23995.2f);
    EXPECT_EQ(a, b);
    int peak = 0;
    for (auto v : a)
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_EQ(peak, 15000);
    // Changing only the rate must change the samples.
    EXPECT_NE(a, sweep(table, 32768, 44100, 20.0f, 23995.2f));
}

// --- alignment ---

struct AlignCase {
    int n;
    int pre;
    int peakAt;
    std::int16_t peak;
    int expectedPre; // where the peak lands (pre modulo n)
};

class Alignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(Alignment, PutsThePeakPreSamplesInAndReturnsWhereItWas)
{
    const AlignCase c = GetParam();
    std::vector<std::int16_t> data(static_cast<std::size_t>(c.n) + 1);
    for (int i = 0; i < c.n; ++i)
        data[i] = static_cast<std::int16_t>((i * 37) % 2001 - 1000);
    data[c.peakAt] = c.peak;
    // A smaller reflection near the peak must not be taken for it.
    data[(c.peakAt + 3) % c.n] = 9000; // a smaller reflection after it
    data[c.n] = 31111;                 // past the stretch: never moved
    for (bool low : {false, true}) {
        auto d = data;
        // Starts at -1 so a call that never writes the position fails the check.
        std::int32_t position = -1;
        // Both finders must give the same result on the same data; the full-range one is passed a
        // null last argument.
        if (low)
            Dovrin::FindAndAlignLowImpulse(d.data(), c.n, c.pre, position);
        else
            Dovrin::FindAndAlignImpulse(d.data(), c.n, c.pre, position, nullptr);
        EXPECT_EQ(position, c.peakAt);
        EXPECT_EQ(d[c.expectedPre], c.peak);
        for (int j = 0; j < c.n; ++j)
            ASSERT_EQ(d[(c.expectedPre + j) % c.n], data[(c.peakAt + j) % c.n]) << j;
        EXPECT_EQ(d[c.n], 31111);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, Alignment,
                         ::testing::Values(AlignCase{32768, 2400, 9000, 20000, 2400},
                                           AlignCase{32768, 2400, 100, 20000, 2400},
                                           AlignCase{262143, 2205, 262000, -25000, 2205},
                                           AlignCase{1024, 38, 38, 12000, 38}, AlignCase{1024, 1030, 500, -12000, 6}));

TEST(AlignmentEdges, AllZeroDataReportPositionZero)
{
    std::vector<std::int16_t> data(4096, 0);
    std::int32_t position = -1;
    // With no peak at all, position 0 is reported and the data are left as they were.
    Dovrin::FindAndAlignLowImpulse(data.data(), 4096, 38, position);
    EXPECT_EQ(position, 0);
    EXPECT_TRUE(std::all_of(data.begin(), data.end(), [](std::int16_t v) { return v == 0; }));
}

// --- filters and level ---

std::vector<std::int16_t> sine(int n, double hz, int rate, double amplitude)
{
    std::vector<std::int16_t> s(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        s[i] = static_cast<std::int16_t>(std::nearbyint(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate)));
    return s;
}

double peakOf(const std::vector<std::int16_t>& s)
{
    int p = 0;
    for (auto v : s)
        p = std::max(p, std::abs(static_cast<int>(v)));
    return p;
}

TEST(Filter, LowPassFollowsItsButterworthMagnitudeOnPeriodicData)
{
    const int order = 16;
    const int n = 1 << order;
    const int rate = 48000;
    // Frequencies on bins, so the data are periodic over the stretch.
    for (int bin : {68, 137, 273, 546}) {
        // On a bin, a whole number of cycles fits the stretch: bin 68 gives 68 × 48000 / 65536 ≈
        // 49.8 Hz.
        const double hz = bin * static_cast<double>(rate) / n;
        auto s = sine(n, hz, rate, 20000.0);
        Dovrin::Filter(s.data(), 100.0f, order, 1, rate);
        // The Butterworth magnitude 1/sqrt(1 + (f/100)^16), checked to within 2 counts; at 49.8 Hz
        // it is almost 1.
        const double expected = 20000.0 / std::sqrt(1.0 + std::pow(hz / 100.0, 16));
        EXPECT_NEAR(peakOf(s), expected, 2.0) << hz << " Hz";
    }
}

TEST(Filter, OverdrivenRingingSaturatesAndOtherKindsChangeNothing)
{
    const int n = 1 << 12;
    std::vector<std::int16_t> square(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        square[i] = (i / 1024) % 2 ? -32768 : 32767;
    auto s = square;
    Dovrin::Filter(s.data(), 100.0f, 12, 1, 4800);
    EXPECT_EQ(*std::max_element(s.begin(), s.end()), 32767);
    EXPECT_EQ(*std::min_element(s.begin(), s.end()), -32768);
    for (int i = 200; i < n; i += 1024)
        EXPECT_GT(s[i] * square[i], 0) << i; // plateaus keep their sign: no wrap

    s = square;
    // Filter kind 2 must leave the data unchanged.
    Dovrin::Filter(s.data(), 100.0f, 12, 2, 4800);
    EXPECT_EQ(s, square);
}

TEST(MLSFilterConvolute, KeepsThePeakAt15000AndRemovesTheHoldSteps)
{
    // Random bits held 64 samples, repeating every 65536 samples, so the
    // middle period of the output can be measured without leakage.
    const int n = 3 * 65536;
    std::vector<std::int16_t> bits(1024);
    unsigned state = 1;
    for (auto& b : bits) {
        // A fixed linear congruential generator seeded at 1, so the bits are the same on every
        // run; bit 16 of the state picks the sign.
        state = state * 1103515245u + 12345u;
        b = static_cast<std::int16_t>((state >> 16) & 1 ? -15000 : 15000);
    }
    std::vector<std::int16_t> held(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        held[i] = bits[(i / 64) % 1024];
    std::vector<std::int16_t> out(static_cast<std::size_t>(n));
    Dovrin::MLSFilterConvolute(held.data(), out.data(), n);
    EXPECT_EQ(peakOf(out), 15000);

    float low = 0.0f;
    float high = 0.0f;
    // The middle period is measured at order 16 (65536 samples); the 0–200 Hz band must exceed the
    // 1000–24000 Hz band by more than 70.
    Dovrin::PeriodicEnergyDensity(out.data() + 65536, 0.0f, 200.0f, 16, 48000, &low, 0);
    Dovrin::PeriodicEnergyDensity(out.data() + 65536, 1000.0f, 24000.0f, 16, 48000, &high, 0);
    EXPECT_GT(low - high, 70.0f);

    std::vector<std::int16_t> zeros(1000, 0);
    std::vector<std::int16_t> o(1000, 5);
    Dovrin::MLSFilterConvolute(zeros.data(), o.data(), 1000);
    // Zero input must overwrite the 5s with zeros.
    EXPECT_TRUE(std::all_of(o.begin(), o.end(), [](std::int16_t v) { return v == 0; }));
}

TEST(PeriodicEnergyDensity, IsTheBandEnergyOfThePeriod)
{
    const int rate = 48000;
    struct Case {
        int order;
        double hz;
        float low;
        float high;
        double expectedDb;
    };
    const double a = 10000.0;
    // A sine of amplitude a carries n·a²/2 of energy over n samples; doubling n at order 16 adds
    // 10·log10 2 ≈ 3.01.
    const double e15 = 10.0 * std::log10(32768.0 * a * a / 2.0);
    // 683 bins at order 15 is about 1000.5 Hz, inside 100–10000 Hz; 600 bins is about 878.9 Hz,
    // below the third case's 1000 Hz lower edge.
    const double binHz15 = rate / 32768.0;
    for (const Case& c : {Case{15, 683 * binHz15, 100.0f, 10000.0f, e15},
                          Case{16, 683 * binHz15, 100.0f, 10000.0f, e15 + 10.0 * std::log10(2.0)},
                          Case{15, 600 * binHz15, 1000.0f, 10000.0f, -300.0}}) {
        const auto s = sine(1 << c.order, c.hz, rate, a);
        float level = 0.0f;
        Dovrin::PeriodicEnergyDensity(s.data(), c.low, c.high, c.order, rate, &level, 1);
        // -300 marks the case whose tone lies outside the band.
        if (c.expectedDb < -200.0)
            EXPECT_LT(level, e15 - 80.0) << c.order; // only the rounding noise is left
        else
            EXPECT_NEAR(level, c.expectedDb, 0.01) << c.order;
    }
}

TEST(ComplexFft, CosineLandsInItsTwoBinsAndOutOfRangeOrdersChangeNothing)
{
    const int order = 6, n = 1 << order;
    std::vector<float> re(n), im(n, 0.0f);
    for (int i = 0; i < n; ++i)
        re[static_cast<std::size_t>(i)] = static_cast<float>(std::cos(2.0 * std::numbers::pi * 5.0 * i / n));
    // A 64-point transform of 5 cycles of cosine puts n/2 = 32 in bins 5 and 59, and near 0
    // elsewhere.
    Dovrin::fft(re.data(), im.data(), order);
    for (int k = 0; k < n; ++k) {
        const double mag = std::hypot(re[static_cast<std::size_t>(k)], im[static_cast<std::size_t>(k)]);
        EXPECT_NEAR(mag, (k == 5 || k == n - 5) ? n / 2.0 : 0.0, 1e-3) << k;
    }
    std::vector<float> keep = re;
    // Orders 0 and 21 must leave the data unchanged.
    Dovrin::fft(re.data(), im.data(), 0);
    Dovrin::fft(re.data(), im.data(), 21);
    EXPECT_EQ(re, keep);
}

} // namespace
