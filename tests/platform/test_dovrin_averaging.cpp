// The averaging steps of the signal-processing library: levelling, band
// energy, the aperture cut, the power spectrum and the minimum-phase
// impulse of a power sum.

#include "platform/dovrin/Dovrin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kOrder = 17;
constexpr int kSize = 1 << kOrder;

TEST(DovrinAveraging, LevelAdjustScalesTheCountedPartToThePeakKeepingSigns)
{
    std::vector<float> x(10, 0.0f);
    x[2] = -4.0f;
    x[3] = 2.0f;
    x[8] = 100.0f; // beyond n: neither the peak nor scaled
    Dovrin::ScalarArrayLevelAdjust(x.data(), 30000, 8.0f);
    EXPECT_FLOAT_EQ(x[2], -30000.0f);
    EXPECT_FLOAT_EQ(x[3], 15000.0f);
    EXPECT_FLOAT_EQ(x[8], 100.0f);

    std::vector<float> zeros(8, 0.0f);
    Dovrin::ScalarArrayLevelAdjust(zeros.data(), 30000, 8.0f);
    EXPECT_TRUE(std::all_of(zeros.begin(), zeros.end(), [](float v) { return v == 0.0f; }));
}

// A sine of amplitude A over N samples has band energy N A^2 / 2 in its
// band and none in the other; the rate is the file's over its factor.
TEST(DovrinAveraging, BandAmplitudeIsTheRootOfTheLinearBandEnergyAtTheDecimatedRate)
{
    const int n = 32768;
    const double a = 1000.0;
    std::vector<float> x(n);
    // 5120 cycles: 7500 Hz at 48 kHz, 117.2 Hz at 48 kHz / 64.
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(a * std::sin(2.0 * std::numbers::pi * 80.0 * i / n * 64.0));
    float high = -1.0f;
    float low = -1.0f;
    Dovrin::OverloadEnergyDensity(x.data(), 1000.0f, 10000.0f, 100.0f, 150.0f, n, 48000, 1, &high, &low);
    EXPECT_NEAR(high, std::sqrt(n * a * a / 2.0), 1e-3 * high);
    EXPECT_NEAR(low, 0.0f, 1e-3 * high);

    Dovrin::OverloadEnergyDensity(x.data(), 1000.0f, 10000.0f, 100.0f, 150.0f, n, 48000, 64, &high, &low);
    EXPECT_NEAR(low, std::sqrt(n * a * a / 2.0), 1e-3 * low);
    EXPECT_NEAR(high, 0.0f, 1e-3 * low);

    // No energy reads 0: the caller's "Error 3825", never a division here.
    std::vector<float> silent(n, 0.0f);
    Dovrin::OverloadEnergyDensity(silent.data(), 1000.0f, 10000.0f, 100.0f, 150.0f, n, 48000, 1, &high, &low);
    EXPECT_EQ(high, 0.0f);
    EXPECT_EQ(low, 0.0f);
}

struct ApertureCase {
    int rate;
    int pre;
    float apertureMs;
    int lastKept; // pre + round((2 + aperture) rate / 1000)
};

class ApertureCut : public ::testing::TestWithParam<ApertureCase> {};

TEST_P(ApertureCut, KeepsTheLeadAndTheApertureAndFadesTheEnd)
{
    const ApertureCase c = GetParam();
    const int n = 20000;
    std::vector<float> x(n, 1.0f);
    Dovrin::RemoveImpulseNoise(x.data(), c.pre, c.apertureMs, 5, c.rate, n);
    for (int i = 0; i < c.pre; ++i)
        ASSERT_EQ(x[i], 0.0f) << i;
    for (int i = c.lastKept + 1; i < n; ++i)
        ASSERT_EQ(x[i], 0.0f) << i;
    const int fade = std::max(1, static_cast<int>(std::nearbyint(Dovrin::kApertureFadeMs * c.rate / 1000.0)));
    for (int i = c.pre; i <= c.lastKept - fade; ++i)
        ASSERT_EQ(x[i], 1.0f) << i;
    // The fade falls steadily to just above zero.
    for (int i = c.lastKept - fade + 1; i <= c.lastKept; ++i) {
        EXPECT_LT(x[i], x[i - 1]) << i;
        EXPECT_GT(x[i], 0.0f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rates, ApertureCut,
                         ::testing::Values(ApertureCase{48000, 2304, 30.0f, 2304 + 1536},
                                           ApertureCase{44100, 2117, 300.0f, 2117 + 13318},
                                           ApertureCase{750, 36, 30.0f, 36 + 24}));

TEST(DovrinAveraging, PowerLeavesTheSquaredMagnitude)
{
    std::vector<float> re{3.0f, -1.0f, 0.0f};
    std::vector<float> im{4.0f, 2.0f, 5.0f};
    Dovrin::Power(re.data(), im.data(), 2);
    EXPECT_FLOAT_EQ(re[0], 25.0f);
    EXPECT_FLOAT_EQ(re[1], 5.0f);
    EXPECT_FLOAT_EQ(re[2], 0.0f); // beyond n
}

// The power of a pair of taps d samples apart: |1 + g z^-d|^2 times `scale`.
std::vector<float> combPower(double g, int d, double scale)
{
    std::vector<float> p(kSize);
    for (int k = 0; k < kSize; ++k)
        p[k] = static_cast<float>(scale * (1.0 + g * g + 2.0 * g * std::cos(2.0 * std::numbers::pi * k * d / kSize)));
    return p;
}

// 2 + 0.8 cos(w d) = (a + b z^-d)(a + b z^d) with a = 1.3844, b = 0.2889:
// the average of a flat file and one with half of it again d later, each
// at unit band energy. Its minimum-phase impulse is those two taps, and
// the level is the same whatever the number of files summed.
TEST(DovrinAveraging, MinimumPhaseImpulseOfACombIsItsTwoTapsAtFiftyMilliseconds)
{
    const int d = 48; // 1 ms at 48 kHz
    const double g = 0.2889 / 1.3844;
    for (double scale : {1.0, 7.0}) {
        std::vector<float> power = combPower(g, d, scale);
        std::vector<float> out(kSize + 1, -1.0f);
        Dovrin::MinimumPhaseImpulseFromPower(power.data(), out.data(), kOrder, 48000, 30.0f);
        EXPECT_FLOAT_EQ(out[2400], 30000.0f);
        EXPECT_NEAR(out[2400 + d] / 30000.0, g, 1e-3);
        double rest = 0.0;
        for (int i = 0; i < kSize; ++i)
            if (i != 2400 && i != 2400 + d)
                rest = std::max(rest, std::fabs(static_cast<double>(out[i])));
        EXPECT_LT(rest, 30.0);
        EXPECT_EQ(out[kSize], -1.0f); // nothing written past 2^order
    }

    // A flat power is a single tap.
    std::vector<float> flat(kSize, 3.0f);
    std::vector<float> out(kSize);
    Dovrin::MinimumPhaseImpulseFromPower(flat.data(), out.data(), kOrder, 48000, 30.0f);
    EXPECT_FLOAT_EQ(out[2400], 30000.0f);
    EXPECT_LT(std::fabs(out[2401]), 1.0f);

    // Cut after the aperture: a reflection 40 ms late does not survive 30 ms.
    std::vector<float> late = combPower(0.5, 1920, 1.0);
    Dovrin::MinimumPhaseImpulseFromPower(late.data(), out.data(), kOrder, 48000, 30.0f);
    EXPECT_EQ(out[2400 + 1920], 0.0f);

    std::vector<float> silent(kSize, 0.0f);
    Dovrin::MinimumPhaseImpulseFromPower(silent.data(), out.data(), kOrder, 48000, 30.0f);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
}

// The impulse starts where the reference spike is put, round(0.05 rate)
// with halves to even, at every rate the averaging meets.
TEST(DovrinAveraging, MinimumPhaseImpulseStartsAtTheReferenceSpike)
{
    const std::vector<std::pair<int, int>> cases{{48000, 2400}, {44100, 2205}, {750, 38},
                                                 {689, 34},     {960, 48},     {882, 44}};
    std::vector<float> flat(kSize, 1.0f);
    std::vector<float> out(kSize);
    for (const auto& [rate, start] : cases) {
        Dovrin::MinimumPhaseImpulseFromPower(flat.data(), out.data(), kOrder, rate, 30.0f);
        const auto peak = std::max_element(out.begin(), out.end()) - out.begin();
        EXPECT_EQ(peak, start) << rate;
    }
}

} // namespace
