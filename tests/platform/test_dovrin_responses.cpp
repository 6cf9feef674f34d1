// Gates, gated responses, phase and smoothing of the signal-processing
// library, checked on signals whose answers are known by reasoning: a Dirac
// (flat magnitude, zero phase), a delayed Dirac (linear phase), a one-pole
// filter (analytic magnitude, minimum phase), a two-pulse comb (+3.01 dB in
// power averages).

#include "platform/dovrin/Dovrin.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdint>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

namespace {

// 262145 is 2^18 + 1 samples; every Samples buffer built here has this length, so an index up to
// kLength - 1 is in range.
constexpr int kLength = 262145; // every stored impulse channel
constexpr int kRate = 48000;
constexpr int kPeak = 2400;                  // 50 ms at 48 kHz
// 96 samples before kPeak, which is 2 ms at 48 kHz. The gated calls take this as their lead, so
// the impulse falls on point 96 of the window.
constexpr int kPre = 2304;                   // 48 ms: 2 ms before the peak
// dirac() has height 30000 and a Dirac's magnitude is flat at its height, so every gated magnitude
// of it should read this level at every checked bin.
constexpr double kDiracDb = 89.542425094393; // 20 lg 30000
constexpr double kPi = std::numbers::pi;

using Samples = std::vector<std::int16_t>;

// A full-length channel of zeros with one sample set. The defaults put it at kPeak with height
// 30000, which is the level kDiracDb names.
Samples dirac(int at = kPeak, std::int16_t height = 30000)
{
    Samples s(kLength, 0);
    s[at] = height;
    return s;
}

// std::fmod keeps the sign of deg, so w starts in (-360, 360). The two steps bring it into (-180,
// 180]: 190 gives -170, -190 gives 170, -180 gives 180, and 540 gives 180.
double wrap(double deg)
{
    double w = std::fmod(deg, 360.0);
    if (w > 180.0)
        w -= 360.0;
    if (w <= -180.0)
        w += 360.0;
    return w;
}

// Difference of two wrapped angles, itself wrapped.
double angleDiff(double a, double b)
{
    // Wrapping the difference makes angles on either side of the cut compare as close: 179 against
    // -179 gives wrap(358) = -2, not 358.
    return wrap(a - b);
}

// Paired output arrays of n zeroed floats, which the library calls fill in place: x holds
// frequencies or indices, y holds levels or angles.
struct Curve {
    std::vector<float> x, y;
    explicit Curve(int n) : x(n), y(n) {}
};

// Defaults to a spacing of 0 and slice 0, which is the first gate from kPre, as
// SlicesSlideTheWholeGate shows. x comes back as bin frequencies, i * rate / 2^order, and y in dB.
Curve magnitude(const Samples& s, float gateMs, int type, int order = 11, int n = 1000)
{
    Curve c(n);
    Dovrin::CalcLFResponse(s.data(), c.x.data(), c.y.data(), n, gateMs, type, kPre, kRate, 0, order, 0.0f, 0);
    return c;
}

// Transfer phase system against reference, the way the phase view builds it.
Curve transferPhase(const Samples& sys, const Samples& ref, float gateMs, int type, int order)
{
    const int n = 1000;
    Curve c(n);
    std::vector<float> re2(n), im2(n);
    // Both channels use the same gate, type and order, so their bins line up before Phase combines
    // them.
    Dovrin::CalcRealImagFreq(sys.data(), c.x.data(), c.y.data(), n, gateMs, type, kPre, kRate, 0, order);
    Dovrin::CalcRealImagFreq(ref.data(), re2.data(), im2.data(), n, gateMs, type, kPre, kRate, 0, order);
    // The trailing 1 selects the reference spectra. With 0 and null arrays, as in
    // SingleChannelPhaseIsReferencedToThePeak, only the first channel is used. The result lands in
    // c.y in degrees within (-180, 180].
    Dovrin::Phase(c.x.data(), c.y.data(), re2.data(), im2.data(), n, gateMs, kRate, order, 1);
    return c;
}

Curve minimumPhase(const Samples& sys, const Samples& ref, float gateMs, int type, int order)
{
    Curve c(1000);
    // MinimumPhase takes the raw samples of both channels rather than spectra. Its arguments run
    // order, rate, point count, type, gate, which is not the order CalcRealImagFreq uses.
    Dovrin::MinimumPhase(sys.data(), ref.data(), c.x.data(), c.y.data(), order, kRate, 1000, type, gateMs);
    return c;
}

// -- gate shapes --------------------------------------------------------

TEST(DisplayGate, RectangularIsFullFromLeadToGateAndFillsAllThousandPoints)
{
    // The extra entry is prefilled with -1, so a write past the last index, 999, shows up in
    // y[1000].
    std::vector<float> y(1001, -1.0f);
    Dovrin::GetDisplayGate(6, 10.0f, kRate, y.data(), 999, 2.0f);
    for (int i = 0; i < 1000; ++i) {
        // Point i lies i / 48 ms after the window start, which is 2 ms ahead of the peak. Point
        // 576 is exactly 10 ms and stays full; point 577 is past the gate and reads 0.
        const double tMs = i * 1000.0 / kRate - 2.0;
        EXPECT_FLOAT_EQ(y[i], tMs <= 10.0 ? 100.0f : 0.0f) << "i=" << i;
    }
    EXPECT_EQ(y[1000], -1.0f); // nothing past the last index
}

TEST(DisplayGate, LowFrequencyWindowReachesTheLastPoint)
{
    // At 750 Hz (48 kHz / 64) point 999 lies 1282 ms after the peak; a gate
    // of 2 s covers it, so the caller's 1000th point must be written.
    std::vector<float> y(1001, -1.0f);
    Dovrin::GetDisplayGate(6, 2000.0f, 750, y.data(), 999, 50.0f);
    EXPECT_EQ(y[0], 0.0f); // -50 ms: before the 2 ms lead
    EXPECT_EQ(y[999], 100.0f);
    EXPECT_EQ(y[1000], -1.0f);
}

class GateType : public ::testing::TestWithParam<int> {};

TEST_P(GateType, PeaksAtTheImpulseAndHalvesMirrorEachOther)
{
    // A 2 ms gate equals the 2 ms lead, so the window is symmetric about
    // the peak, which falls on point 96 at 48 kHz.
    std::vector<float> y(1000);
    // A lead of 2 ms plus a gate of 2 ms spans points 0 to 192, which is why the zero check below
    // starts at 193.
    Dovrin::GetDisplayGate(GetParam(), 2.0f, kRate, y.data(), 999, 2.0f);
    EXPECT_FLOAT_EQ(y[96], 100.0f);
    for (int k = 1; k <= 96; ++k) {
        EXPECT_NEAR(y[96 - k], y[96 + k], 1e-4) << "k=" << k;
        // The 1e-4 slack lets the flat top of the rectangular gate pass, since equal neighbours
        // satisfy the test.
        EXPECT_LE(y[96 + k], y[96 + k - 1] + 1e-4f) << "falls monotonically, k=" << k;
    }
    for (int i = 96 * 2 + 1; i < 1000; ++i)
        ASSERT_EQ(y[i], 0.0f) << "zero after the gate, i=" << i;
}

TEST_P(GateType, DiracHasFlatMagnitudeAndZeroPhase)
{
    const Samples d = dirac();
    for (float gate : {0.5f, 5.0f, 40.0f}) {
        // Order 12 gives a 4096-point transform for the 40 ms gate; the shorter gates use order
        // 11, with 2048 points.
        const int order = gate > 30.0f ? 12 : 11;
        const Curve m = magnitude(d, gate, GetParam(), order);
        const Curve p = transferPhase(d, d, gate, GetParam(), order);
        const Curve mp = minimumPhase(d, d, gate, GetParam(), order);
        for (int i = 0; i < 1000; ++i) {
            // At order 11 the bins are 48000 / 2048 = 23.4375 Hz apart, and point i is bin i.
            ASSERT_DOUBLE_EQ(m.x[i], i * double(kRate) / (1 << order));
            EXPECT_EQ(p.x[i], m.x[i]);
            EXPECT_EQ(mp.x[i], m.x[i]);
            // Only bins at or above the frequency whose period equals the gate are checked: 2 kHz
            // for 0.5 ms, 200 Hz for 5 ms, 25 Hz for 40 ms.
            if (m.x[i] < 1000.0 / gate)
                continue;
            EXPECT_NEAR(m.y[i], kDiracDb, 0.05) << "gate " << gate << " f " << m.x[i];
            EXPECT_NEAR(p.y[i], 0.0, 0.01) << "gate " << gate << " f " << m.x[i];
            EXPECT_NEAR(mp.y[i], 0.0, 0.5) << "gate " << gate << " f " << m.x[i];
        }
    }
}

std::string gateName(const ::testing::TestParamInfo<int>& info)
{
    // Index 0 is empty because the gate type codes run from 1 to 6 and are used directly as
    // indices.
    static const char* names[] = {"", "Hamming", "Hanning", "Bartlett", "Blackman", "BlackmanHarris", "Rectangular"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(AllTypes, GateType, ::testing::Values(1, 2, 3, 4, 5, 6), gateName);

TEST(GatedResponse, GateExcludesAReflectionLaterThanTheGate)
{
    // Direct sound plus a reflection 10 ms later: a 5 ms gate sees only the
    // direct sound (flat); a 20 ms gate sees the comb (1 +- 0.5 -> +3.5/-6 dB).
    Samples s = dirac();
    // 480 samples is 10 ms. The comb it forms repeats every 100 Hz, about four bins at 23.4 Hz, so
    // the bins need not land on its exact peaks and troughs. That is why the tolerances on 3.52 dB
    // and -6.02 dB are loose.
    s[kPeak + 480] = 15000;
    const Curve shortGate = magnitude(s, 5.0f, 6);
    const Curve longGate = magnitude(s, 20.0f, 6);
    float lo = 1e9f, hi = -1e9f;
    // The loop starts at point 10, 234 Hz, which is above the 200 Hz that the 5 ms gate resolves.
    for (int i = 10; i < 1000; ++i) {
        EXPECT_NEAR(shortGate.y[i], kDiracDb, 1e-3);
        lo = std::min(lo, longGate.y[i]);
        hi = std::max(hi, longGate.y[i]);
    }
    EXPECT_NEAR(hi - kDiracDb, 20 * std::log10(1.5), 0.3);
    EXPECT_NEAR(lo - kDiracDb, 20 * std::log10(0.5), 0.6);
}

TEST(GatedResponse, SlicesSlideTheWholeGate)
{
    // Slice k starts k * spacing later: with the pulse 1 ms after the peak and
    // a 0.5 ms gate, slice 0 misses it, while at 1 ms spacing slice 1 is
    // anchored on it.
    Samples s(kLength, 0);
    s[kPeak + 48] = 30000;
    Curve c0(1000), c1(1000);
    // The last two arguments are the slice spacing in ms and the slice index.
    Dovrin::CalcLFResponse(s.data(), c0.x.data(), c0.y.data(), 1000, 0.5f, 6, kPre, kRate, 0, 11, 1.0f, 0);
    Dovrin::CalcLFResponse(s.data(), c1.x.data(), c1.y.data(), 1000, 0.5f, 6, kPre, kRate, 0, 11, 1.0f, 1);
    // The 0.5 ms gate from kPre ends 0.5 ms after kPeak, before the pulse 1 ms after it. The empty
    // window reads below -200 dB rather than minus infinity.
    EXPECT_LT(c0.y[500], -200.0f);
    EXPECT_NEAR(c1.y[500], kDiracDb, 1e-3);
}

// -- phase --------------------------------------------------------------

TEST(TransferPhase, DelayGivesLinearPhaseAndNoMinimumPhase)
{
    const int d = 5;
    const Samples ref = dirac();
    const Samples sys = dirac(kPeak + d);
    const Curve p = transferPhase(sys, ref, 5.0f, 6, 11);
    const Curve mp = minimumPhase(sys, ref, 5.0f, 6, 11);
    for (int i = 0; i < 1000; ++i) {
        // The expected phase is linear in frequency: 5 samples at 1 kHz is -360 * 1000 * 5 / 48000
        // = -37.5 degrees.
        const double expected = wrap(-360.0 * p.x[i] * d / kRate);
        EXPECT_NEAR(angleDiff(p.y[i], expected), 0.0, 0.01) << "f " << p.x[i];
        EXPECT_GT(p.y[i], -180.0f);
        EXPECT_LE(p.y[i], 180.0f);
        // Minimum phase is checked only above 200 Hz, the 5 ms gate's limit of 1000 / gate.
        if (p.x[i] > 200.0f) {
            EXPECT_NEAR(mp.y[i], 0.0, 0.5) << "f " << p.x[i];
        }
    }
}

TEST(TransferPhase, SingleChannelPhaseIsReferencedToThePeak)
{
    const Samples sys = dirac(kPeak + 3);
    Curve c(1000);
    Dovrin::CalcRealImagFreq(sys.data(), c.x.data(), c.y.data(), 1000, 5.0f, 6, kPre, kRate, 0, 11);
    // Null reference arrays with the flag 0 give the phase of sys alone against the peak position.
    // A pulse 3 samples late therefore reads -360 f 3 / rate.
    Dovrin::Phase(c.x.data(), c.y.data(), nullptr, nullptr, 1000, 5.0f, kRate, 11, 0);
    for (int i = 0; i < 1000; ++i)
        EXPECT_NEAR(angleDiff(c.y[i], -360.0 * c.x[i] * 3 / kRate), 0.0, 0.01);
}

TEST(OnePole, MagnitudeAndMinimumPhaseMatchTheAnalyticFilter)
{
    // h[n] = 30000 a^n from the peak: H = 30000 / (1 - a e^{-jw}).
    const double a = 0.9;
    Samples sys(kLength, 0);
    // 30000 * 0.9^k rounds to 0 once k passes about 104, so the 400 taps hold the whole filter at
    // int16 precision. The rounding is covered by the 0.05 dB tolerance.
    for (int k = 0; k < 400; ++k)
        sys[kPeak + k] = static_cast<std::int16_t>(std::nearbyint(30000.0 * std::pow(a, k)));
    const Samples ref = dirac();
    const Curve m = magnitude(sys, 10.0f, 6);
    const Curve mp = minimumPhase(sys, ref, 10.0f, 6, 11);
    const Curve p = transferPhase(sys, ref, 10.0f, 6, 11);
    for (int i = 1; i < 1000; ++i) {
        const double w = 2.0 * kPi * m.x[i] / kRate;
        // At w = 0 this is 30000 / 0.1 = 300000, about 109.5 dB. It falls toward 30000 / 1.9 at
        // half the rate.
        const double mag = 30000.0 / std::abs(1.0 - a * std::polar(1.0, -w));
        const double phase = -std::atan2(a * std::sin(w), 1.0 - a * std::cos(w)) * 180.0 / kPi;
        EXPECT_NEAR(m.y[i], 20.0 * std::log10(mag), 0.05) << "f " << m.x[i];
        EXPECT_NEAR(angleDiff(mp.y[i], phase), 0.0, 1.0) << "f " << m.x[i];
        // A minimum-phase system: its measured phase is its minimum phase.
        EXPECT_NEAR(angleDiff(p.y[i], phase), 0.0, 0.2) << "f " << m.x[i];
    }
}

TEST(PhaseCalibration, InterpolatesTheUnwrappedTableInLogFrequency)
{
    // The table crosses the wrap between 100 and 1000 Hz: 170 -> -170 is a
    // 20 degree step, so 316.2 Hz (half-way in log f) corrects by 180.
    const float calHz[] = {100.0f, 1000.0f};
    const float calDeg[] = {170.0f, -170.0f};
    const float x[] = {50.0f, 316.227766f, 2000.0f};
    float ph[] = {0.0f, 0.0f, 0.0f};
    // The correction is subtracted from ph. The 50 Hz point, below the table, takes the held 170
    // degrees and reads -170.
    Dovrin::PhaseCalibration(x, ph, 3, calHz, calDeg, 2, 20);
    EXPECT_NEAR(ph[0], -170.0, 1e-3);
    EXPECT_NEAR(std::fabs(ph[1]), 180.0, 1e-2);
    EXPECT_NEAR(ph[2], 170.0, 1e-3); // the unwrapped end, 190, held: -190 wraps to 170
}

TEST(RemoveGroupDelaySmallPhase, LeavesTheConstantPart)
{
    const int n = 800;
    std::vector<float> x(n), ph(n);
    // x runs from 500 Hz to 19676 Hz. The phase is a constant 25 degrees, plus a 1.3 ms delay
    // ramp, plus a 3-degree ripple, all wrapped. Only the ramp should be removed.
    for (int i = 0; i < n; ++i) {
        x[i] = 500.0f + 24.0f * i;
        ph[i] = static_cast<float>(wrap(25.0 - 360.0 * x[i] * 0.0013 + 3.0 * std::sin(i * 0.05)));
    }
    Dovrin::RemoveGroupDelaySmallPhase(x.data(), ph.data(), n);
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(ph[i], 25.0 + 3.0 * std::sin(i * 0.05), 0.5) << i;
}

// -- compensation -------------------------------------------------------

TEST(TimeDomainCompensation, RemovesTheSoundCardResponse)
{
    // The sound card smears every pulse with an echo 3 samples later; the
    // system adds 5 samples of delay. Deconvolution leaves a pulse at
    // 2 ms + 5 samples (index 101), scaled to 100, sign kept.
    Samples ref = dirac(kPeak, 20000);
    ref[kPeak + 3] = 10000;
    Samples sys(kLength, 0);
    // sys is the reference inverted and delayed by 5 samples, so dividing out ref leaves a single
    // pulse of the opposite sign.
    sys[kPeak + 5] = -20000;
    sys[kPeak + 8] = -10000;
    std::vector<float> out(1001, 7.0f);
    // 0.002 s is a 96-sample lead at 48 kHz, so the pulse lands at 96 + 5 = 101. out[1000] holds 7
    // to catch writes past the 1000 points.
    Dovrin::TimeDomainCompensation(sys.data(), ref.data(), 32000, out.data(), 1000, 100.0f, kRate, 0.002f);
    EXPECT_NEAR(out[101], -100.0, 1e-3);
    for (int j = 0; j < 1000; ++j)
        if (j != 101) {
            EXPECT_LT(std::fabs(out[j]), 2.0f) << j;
        }
    EXPECT_EQ(out[1000], 7.0f);
}

// -- calibration and blanking ---------------------------------------------

TEST(AmplitudeCalibration, LogFrequencyInterpolationWithHeldEnds)
{
    // With calN 4, the second row at 100 Hz and the row at 0 Hz are dropped, leaving 100 Hz at 0
    // dB and 1000 Hz at 10 dB. The 316 Hz point, half-way in log f, then gets 5 dB, which is
    // subtracted from y.
    const float calHz[] = {100.0f, 100.0f, 1000.0f, 0.0f};
    const float calDb[] = {0.0f, 55.0f, 10.0f, 99.0f};
    const float x[] = {20.0f, 316.227766f, 5000.0f, 0.0f};
    struct Case {
        int calN;
        float expected[4];
    } cases[] = {
        {0, {0, 0, 0, 0}},    // no table: unchanged
        {1, {0, 0, 0, 0}},    // one row of 0 dB
        {4, {0, -5, -10, 0}}, // repeated and zero rows skipped
    };
    for (const Case& c : cases) {
        float y[] = {0.0f, 0.0f, 0.0f, 0.0f};
        Dovrin::AmplitudeCalibration(x, y, 4, calHz, calDb, c.calN);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(y[i], c.expected[i], 1e-4) << "calN " << c.calN << " i " << i;
    }
}

// A stored calibration can hold any float: rows as far out as 3.4e38 dB are
// no calibration and are skipped, so the corrected level stays finite.
TEST(AmplitudeCalibration, RowsBeyondAnyMicrophoneAreSkipped)
{
    const float max = std::numeric_limits<float>::max();
    const float calHz[] = {50.0f, 100.0f, 200.0f, 1000.0f};
    // Dropping the two rows at plus and minus max leaves 100 Hz at 5 dB and 1000 Hz at 10 dB. The
    // corrections then lie between 5 and 10, so 60 becomes between 50 and 55. For example, 150 Hz
    // gets 5 + 5 * log(1.5) / log(10), about 5.9.
    const float calDb[] = {max, 5.0f, -max, 10.0f};
    const float x[] = {20.0f, 93.75f, 150.0f, 5000.0f};
    float y[] = {60.0f, 60.0f, 60.0f, 60.0f};
    Dovrin::AmplitudeCalibration(x, y, 4, calHz, calDb, 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(std::isfinite(y[i])) << i;
        EXPECT_GE(y[i], 50.0f) << i;
        EXPECT_LE(y[i], 55.0f) << i;
    }
}

TEST(RemoveLowFrequency, BlanksBelowTheGateResolutionIdempotently)
{
    const float x[] = {0.0f, 99.0f, 100.0f, 5000.0f};
    float y[] = {90.0f, 90.0f, 90.0f, 90.0f};
    // A 10 ms gate resolves down to 1000 / 10 = 100 Hz: 99 Hz is blanked to the -300 floor and 100
    // Hz is kept. The second call must change nothing.
    Dovrin::RemoveLowFrequency(x, y, 10.0f, 4);
    Dovrin::RemoveLowFrequency(x, y, 10.0f, 4);
    EXPECT_EQ(y[0], -300.0f);
    EXPECT_EQ(y[1], -300.0f);
    EXPECT_EQ(y[2], 90.0f);
    EXPECT_EQ(y[3], 90.0f);
}

// -- fractional octave, psycho-acoustic, smoothing ------------------------

struct Fraction {
    float f;
    const char* name;
};
// Each fraction is an octave fraction passed as a float; 1/6 is written out to seven places.
const Fraction kFractions[] = {{0.5f, "1/2"},   {1.0f / 3, "1/3"}, {0.25f, "1/4"},     {0.1666666f, "1/6"},
                               {0.125f, "1/8"}, {0.1f, "1/10"},    {1.0f / 12, "1/12"}};

TEST(LogResponse, DiracIsFlatAboveEachFractionsLowerLimit)
{
    const Samples d = dirac();
    const float gate = 20.0f;
    for (const Fraction& fr : kFractions) {
        Curve c(500);
        Dovrin::GetLogResponse(d.data(), gate, 1, fr.f, kPre, 500, c.x.data(), c.y.data(), 16, kRate);
        // A band must be wider than 1000 / gate Hz, and its width is (2^f - 1) times its centre.
        // For 1/3 octave at 20 ms that gives 50 / 0.26, about 192 Hz; for 1/12 it gives about 840
        // Hz.
        const double lower = 1000.0 / ((std::exp2(double(fr.f)) - 1.0) * gate);
        int checked = 0;
        for (int i = 0; i < 500; ++i) {
            if (i > 0) {
                ASSERT_GT(c.x[i], c.x[i - 1]);
            }
            const double x = c.x[i] + 1.0;
            if (x <= lower || x > 20001.0)
                continue;
            ++checked;
            EXPECT_NEAR(c.y[i], kDiracDb, 0.2) << fr.name << " at " << x;
        }
        // At least 150 of the 500 points must fall in the checked range, so a narrow fraction
        // cannot pass by checking almost nothing.
        EXPECT_GT(checked, 150) << fr.name;
        EXPECT_NEAR(c.x[499], 20000.0, 0.01);
    }
}

TEST(LogResponse, CombReadsThreeDecibelsUpWhereItIsDense)
{
    // delta[n] + delta[n - 48]: |H|^2 = 2 + 2 cos(2 pi f / 1000 Hz); the band
    // average of power is the ideal band's mean of that, tending to 2
    // (+3.01 dB) as the band holds more periods. Averaging dB would read 0.
    const int d = 48;
    Samples comb = dirac(kPeak, 15000);
    comb[kPeak + d] = 15000;
    const Samples ref = dirac(kPeak, 15000);
    Curve c(500), r(500);
    // The same gate and fraction are applied to a single pulse of the same height, and the
    // comparison is relative to it, which cancels the window's own effect.
    Dovrin::GetLogResponse(comb.data(), 20.0f, 6, 0.5f, kPre, 500, c.x.data(), c.y.data(), 16, kRate);
    Dovrin::GetLogResponse(ref.data(), 20.0f, 6, 0.5f, kPre, 500, r.x.data(), r.y.data(), 16, kRate);
    double sum = 0.0;
    int count = 0;
    for (int i = 0; i < 500; ++i) {
        if (c.x[i] < 4000.0f)
            continue;
        // The half-octave band edges are the centre divided and multiplied by 2^0.25. At 10 kHz
        // that is about 8409 to 11892 Hz, roughly 3.5 periods of the 1 kHz comb.
        const double f1 = c.x[i] / std::exp2(0.25), f2 = c.x[i] * std::exp2(0.25);
        const double k = 2.0 * kPi * d / kRate;
        // The mean of 2 + 2 cos(k f) over [f1, f2], with k = 2 pi / 1000 Hz. Over 3.5 periods, the
        // cosine term adds at most 2 / (2 pi * 3.48), about 0.09.
        const double mean = 2.0 + 2.0 * (std::sin(k * f2) - std::sin(k * f1)) / (k * (f2 - f1));
        const double rel = c.y[i] - r.y[i];
        EXPECT_NEAR(rel, 10.0 * std::log10(mean), 0.02) << c.x[i];
        if (c.x[i] >= 10000.0f) {
            sum += rel;
            ++count;
        }
    }
    EXPECT_NEAR(sum / count, 10.0 * std::log10(2.0), 0.05);
}

TEST(PsychoacousticResponse, WindowWidensAtLowFrequencyAndShelfTamesLateSound)
{
    // A reflection 8 ms after the direct sound, at half its height. Above
    // about 1 kHz the 5 ms gate excludes it: flat. At low frequency the
    // 1/3-octave window (tens of ms) takes it in: a comb of -6..+3.5 dB,
    // which a -20 dB shelf from 5 ms on all but removes.
    Samples s = dirac();
    // 384 samples is 8 ms after the direct sound. Unlike the other calls, this one passes kPeak
    // itself as the position, not the lead kPre.
    s[kPeak + 384] = 15000;
    auto run = [&](float shelfDb, Curve& c) {
        Dovrin::GetPhsycologicalResponse(s.data(), 1.0f / 3, 5.0f, 5.0f, shelfDb, kPeak, 500, c.x.data(), c.y.data(),
                                         kRate, 20000);
    };
    Curve plain(500), shelved(500), flat(500);
    run(0.0f, plain);
    run(-20.0f, shelved);
    const Samples d = dirac();
    Dovrin::GetPhsycologicalResponse(d.data(), 1.0f / 3, 5.0f, 5.0f, 0.0f, kPeak, 500, flat.x.data(), flat.y.data(),
                                     kRate, 20000);
    // The points run log-spaced from 20 Hz up to the 20000 passed as the last argument.
    EXPECT_NEAR(plain.x[0], 20.0, 1e-3);
    EXPECT_NEAR(plain.x[499], 20000.0, 0.01);
    double spreadPlain = 0.0, spreadShelved = 0.0;
    float lo = 1e9f, hi = -1e9f, loS = 1e9f, hiS = -1e9f;
    for (int i = 0; i < 500; ++i) {
        EXPECT_NEAR(flat.y[i], kDiracDb, 0.01) << flat.x[i];
        if (plain.x[i] > 1500.0f) {
            EXPECT_NEAR(plain.y[i], kDiracDb, 0.1) << plain.x[i];
        }
        if (plain.x[i] < 150.0f) {
            lo = std::min(lo, plain.y[i]);
            hi = std::max(hi, plain.y[i]);
            loS = std::min(loS, shelved.y[i]);
            hiS = std::max(hiS, shelved.y[i]);
        }
    }
    spreadPlain = hi - lo;
    spreadShelved = hiS - loS;
    // Below 150 Hz, the reflection spreads the plain curve by more than 4 dB, while the -20 dB
    // shelf holds the spread under 1 dB.
    EXPECT_GT(spreadPlain, 4.0);
    EXPECT_LT(spreadShelved, 1.0);
}

TEST(SmoothCurve, KeepsLinesRemovesRippleAndHandlesWrappedPhase)
{
    const int n = 800;
    std::vector<float> x(n), line(n), ripple(n), phase(n);
    for (int i = 0; i < n; ++i) {
        // The points are 23.4375 Hz apart, so the 200 Hz width spans about 8.5 points. The ripple
        // alternates plus and minus 1, and a wide enough average brings it to 80. The phase ramp
        // of -0.05 degrees per Hz wraps every 7200 Hz, about every 307 points.
        x[i] = 500.0f + 23.4375f * i;
        line[i] = 80.0f + 0.001f * x[i];
        ripple[i] = 80.0f + ((i % 2) ? 1.0f : -1.0f);
        phase[i] = static_cast<float>(wrap(-0.05 * x[i]));
    }
    std::vector<float> l = line, r = ripple, p = phase;
    Dovrin::SmoothCurve(x.data(), l.data(), n, 200.0f);
    Dovrin::SmoothCurve(x.data(), r.data(), n, 200.0f);
    Dovrin::SmoothCurve(x.data(), p.data(), n, 200.0f);
    for (int i = 0; i < n; ++i) {
        EXPECT_NEAR(l[i], line[i], 1e-3) << "a line stays, ends included: " << i;
        if (i > 4 && i < n - 5) {
            // Five points at each end are skipped, where the smoothing window is cut short and the
            // ripple need not cancel.
            EXPECT_NEAR(r[i], 80.0, 0.15) << i;
        }
        EXPECT_NEAR(angleDiff(p[i], phase[i]), 0.0, 0.01) << "the ramp survives its wraps: " << i;
    }
}

// -- robustness -----------------------------------------------------------

TEST(Robustness, FiniteOutputAndNoWritePastTheCount)
{
    // Each case gets 16 guard entries past its count, prefilled with this value, which must
    // survive the call.
    constexpr float kSentinel = 12345.0f;
    constexpr int kGuard = 16;
    const Samples zero(kLength, 0);
    const Samples d = dirac();
    const Samples late = dirac(kLength - 1);
    // 38 samples is 50.7 ms at 750 Hz. The matching lead, 36, is 48 ms.
    const Samples lf = dirac(38); // 50 ms at 750 Hz, a decimated window
    struct Case {
        const char* name;
        int n;
        std::function<void(float*, float*)> call;
    };
    const Case cases[] = {
        {"magnitude, all zero", 1000,
         [&](float* x, float* y) { Dovrin::CalcLFResponse(zero.data(), x, y, 1000, 5, 1, kPre, kRate, 0, 11, 0, 0); }},
        {"magnitude, order 10 with 1000 points", 1000,
         [&](float* x, float* y) {
             Dovrin::CalcLFResponse(lf.data(), x, y, 1000, 100, 1, 36, 750, 0, 10, 0, 0);
             // 1000 bins at 750 / 1024 Hz would reach 732 Hz, yet every frequency must stay at or
             // below 375 Hz, half the rate.
             for (int i = 0; i < 1000; ++i)
                 EXPECT_LE(x[i], 375.0f);
         }},
        {"magnitude, gate longer than the transform", 1000,
         [&](float* x, float* y) { Dovrin::CalcLFResponse(d.data(), x, y, 1000, 5000, 2, kPre, kRate, 0, 11, 0, 0); }},
        {"magnitude, slice beyond the data", 1000,
         [&](float* x, float* y) {
             // A spacing of 1e6 ms puts slice 34 far past the 262145 stored samples.
             Dovrin::CalcLFResponse(d.data(), x, y, 1000, 90, 1, kPre, kRate, 0, 15, 1e6f, 34);
         }},
        {"magnitude, peak at the last sample", 1000,
         [&](float* x, float* y) {
             // The lead plus the 96 samples up to the peak, at 48 kHz, lands on the last sample.
             Dovrin::CalcLFResponse(late.data(), x, y, 1000, 500, 1, kLength - 97, kRate, 0, 11, 0, 0);
         }},
        {"bode export, 32768 rows", 32768,
         [&](float* x, float* y) {
             // Order 16 is a 65536-point transform with 32769 bins, so 32768 rows fit.
             Dovrin::CalcBodeResponse(d.data(), x, y, 32768, 500, 4, kPre, kRate, 0, 16, 0, 0);
         }},
        {"complex spectrum, 32768 rows", 32768,
         [&](float* a, float* b) { Dovrin::CalcRealImagFreq(d.data(), a, b, 32768, 500, 4, kPre, kRate, 0, 16); }},
        {"bode phase, 32768 rows, zero spectra", 32768,
         [&](float* a, float* b) {
             std::vector<float> a2(32768, 0.0f), b2(32768, 0.0f);
             // Both spectra are zeroed, so the phase of an all-zero spectrum must still come out
             // finite.
             std::fill(a, a + 32768, 0.0f);
             std::fill(b, b + 32768, 0.0f);
             Dovrin::BodePhase(a, b, a2.data(), b2.data(), 32768, 500, kRate, 16, 1);
         }},
        {"minimum phase, all zero", 1000,
         [&](float* x, float* y) { Dovrin::MinimumPhase(zero.data(), zero.data(), x, y, 11, kRate, 1000, 4, 5); }},
        {"minimum phase, empty reference window", 1000,
         [&](float* x, float* y) { Dovrin::MinimumPhase(lf.data(), zero.data(), x, y, 10, 750, 1000, 1, 100); }},
        {"log response, all zero", 500,
         [&](float* x, float* y) { Dovrin::GetLogResponse(zero.data(), 20, 1, 1.0f / 3, kPre, 500, x, y, 16, kRate); }},
        {"log response, order 10 at 750 Hz", 500,
         [&](float* x, float* y) { Dovrin::GetLogResponse(lf.data(), 20, 1, 0.5f, 36, 500, x, y, 10, 750); }},
        {"psycho-acoustic, all zero", 500,
         [&](float* x, float* y) {
             Dovrin::GetPhsycologicalResponse(zero.data(), 0.5f, 5, 10, -6, kPeak, 500, x, y, kRate, 20000);
         }},
        {"psycho-acoustic, low-frequency window", 500,
         [&](float* x, float* y) {
             Dovrin::GetPhsycologicalResponse(lf.data(), 0.5f, 20, 50, 20, 38, 500, x, y, 750, 400);
         }},
        {"display gate", 1000, [&](float*, float* y) { Dovrin::GetDisplayGate(5, 1e9f, kRate, y, 999, 2.0f); }},
        {"compensation, all zero", 1000,
         [&](float*, float* y) {
             Dovrin::TimeDomainCompensation(zero.data(), zero.data(), 32000, y, 1000, 100, kRate, 0.002f);
         }},
        {"compensation, empty reference", 1000,
         [&](float*, float* y) {
             Dovrin::TimeDomainCompensation(d.data(), zero.data(), 32000, y, 1000, 100, kRate, 0.002f);
         }},
        {"smoothing, floored levels", 1000,
         [&](float* x, float* y) {
             for (int i = 0; i < 1000; ++i) {
                 x[i] = 500.0f + i;
                 // Every third level is 100 and the rest sit at the -300 floor. The same values
                 // are then fed to the phase routine as angles.
                 y[i] = (i % 3) ? -300.0f : 100.0f;
             }
             Dovrin::SmoothCurve(x, y, 1000, 200.0f);
             Dovrin::RemoveGroupDelaySmallPhase(x, y, 1000);
         }},
    };
    for (const Case& c : cases) {
        std::vector<float> x(c.n + kGuard, kSentinel), y(c.n + kGuard, kSentinel);
        c.call(x.data(), y.data());
        for (int i = 0; i < c.n; ++i) {
            ASSERT_TRUE(std::isfinite(y[i])) << c.name << " y[" << i << "]";
            ASSERT_TRUE(std::isfinite(x[i])) << c.name << " x[" << i << "]";
        }
        // The sentinels past the count must be untouched in both arrays, including for cases that
        // write only y.
        for (int i = c.n; i < c.n + kGuard; ++i) {
            ASSERT_EQ(x[i], kSentinel) << c.name << " wrote x[" << i << "]";
            ASSERT_EQ(y[i], kSentinel) << c.name << " wrote y[" << i << "]";
        }
    }
}

} // namespace
