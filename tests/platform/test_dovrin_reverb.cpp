// Energy-time curves, third-octave bands, reverberation time, clarity and
// definition, checked against signals whose answers are known: decaying
// noise of a given reverberation time, a direct sound with one reflection,
// a decimated Dirac.

#include "platform/dovrin/Dovrin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kPre = 2304;  // 48 ms: the callers' analysis start
constexpr int kPeak = 2400; // 50 ms: where the acquisition puts the impulse
constexpr int kBands = 31;

using Samples = std::vector<std::int16_t>;

std::int16_t toSample(double v)
{
    return static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32767.0, 32767.0));
}

// Gaussian noise whose amplitude falls by 60 dB in t60 seconds from the
// impulse position on, over a background 70 dB below its start, 2.05 s
// samples long (the rest of the stored array zero).
Samples decayingNoise(double t60, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    const double start = 7000.0;
    const double floor = start * std::pow(10.0, -70.0 / 20.0);
    Samples s(Dovrin::kDecaySamples, 0);
    for (int i = 0; i < 98304; ++i) {
        double v = floor * g(gen);
        if (i >= kPeak)
            v += start * std::exp(-std::log(1000.0) * (i - kPeak) / (t60 * kRate)) * g(gen);
        s[static_cast<std::size_t>(i)] = toSample(v);
    }
    return s;
}

std::vector<float> reverb(const Samples& s, int startMs, int finishMs, float range)
{
    std::vector<float> x(kBands), y(kBands);
    Dovrin::ReverberationTime(s.data(), x.data(), y.data(), kRate, kPre, startMs, finishMs, kBands, 16, range);
    return y;
}

std::vector<float> clarity(const Samples& s, int ms)
{
    std::vector<float> x(kBands), y(kBands);
    Dovrin::RTClarity(s.data(), x.data(), y.data(), kRate, kPre, kBands, 16, ms);
    return y;
}

std::vector<float> definition(const Samples& s, int ms)
{
    std::vector<float> x(kBands), y(kBands);
    Dovrin::RTDefinition(s.data(), x.data(), y.data(), kRate, kPre, kBands, 16, ms);
    return y;
}

int bandOf(float hz)
{
    const float centres[kBands] = {20,   25,   31.5, 40,   50,   63,    80,    100,   125,  160,  200,
                                   250,  315,  400,  500,  630,  800,   1000,  1250,  1600, 2000, 2500,
                                   3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};
    return static_cast<int>(std::find(centres, centres + kBands, hz) - centres);
}

// Means over several noise realisations: one realisation of a narrow band
// holds too few independent samples for a tight figure (a single 250 Hz
// band scatters by about 4 %, a 2 kHz C50 by about 0.8 dB).
struct RoomFigures {
    std::vector<double> rt60, c50, c80, d50;
};

// The fit spans 5 ms to 0.9 T after the onset: 54 dB of decay, clear of the
// background that the decay meets after 70 dB.
int fitFinishMs(double t60)
{
    return static_cast<int>(900.0 * t60);
}

// D = E / (E + L) and C = 10 lg (E / L) of one band: D in per cent from C.
double definitionFromClarity(double cDb)
{
    return 100.0 / (1.0 + std::pow(10.0, -cDb / 10.0));
}

// D50 is taken from C50 through the identity above, which
// DefinitionIsClarityThroughTheIdentity checks on RTDefinition itself.
RoomFigures meanFigures(double t60)
{
    constexpr int kRealisations = 24;
    RoomFigures f;
    for (auto* v : {&f.rt60, &f.c50, &f.c80, &f.d50})
        v->assign(kBands, 0.0);
    for (int r = 0; r < kRealisations; ++r) {
        const Samples s = decayingNoise(t60, 1000u + static_cast<unsigned>(r));
        std::vector<float> parts[] = {reverb(s, 5, fitFinishMs(t60), 60.0f), clarity(s, 50), clarity(s, 80),
                                      std::vector<float>(kBands)};
        for (int b = 0; b < kBands; ++b)
            parts[3][static_cast<std::size_t>(b)] =
                static_cast<float>(definitionFromClarity(parts[1][static_cast<std::size_t>(b)]));
        std::vector<double>* outs[] = {&f.rt60, &f.c50, &f.c80, &f.d50};
        for (int k = 0; k < 4; ++k)
            for (int b = 0; b < kBands; ++b)
                (*outs[k])[static_cast<std::size_t>(b)] += parts[k][static_cast<std::size_t>(b)] / kRealisations;
    }
    return f;
}

class DecayingNoise : public ::testing::TestWithParam<double> {};

TEST_P(DecayingNoise, ReverberationClarityAndDefinitionPerBand)
{
    const double t = GetParam() * 1000.0;
    const RoomFigures f = meanFigures(GetParam());
    for (float hz : {125.f, 250.f, 500.f, 1000.f, 2000.f, 4000.f, 8000.f}) {
        const auto b = static_cast<std::size_t>(bandOf(hz));
        EXPECT_NEAR(f.rt60[b], t, (hz < 200.f ? 0.06 : 0.03) * t) << hz << " Hz";
    }
    for (int b = bandOf(2000.f); b <= bandOf(8000.f); ++b) {
        const double k = std::log(1e6) / GetParam(); // energy decay rate, 1/s
        const auto c = [&](double te) { return 10.0 * std::log10(std::expm1(k * te)); };
        const auto bi = static_cast<std::size_t>(b);
        EXPECT_NEAR(f.c50[bi], c(0.050), 0.5) << "band " << b;
        EXPECT_NEAR(f.c80[bi], c(0.080), 0.5) << "band " << b;
        EXPECT_NEAR(f.d50[bi], 100.0 * -std::expm1(-k * 0.050), 2.5) << "band " << b;
    }
}

TEST_P(DecayingNoise, ShorterRangesReportTheTimeForTheirOwnDrop)
{
    // RT/30 and RT/20 come from the same line as RT/60: the time for 30 and
    // 20 dB, so T / 2 and T / 3 for an exponential decay.
    const Samples s = decayingNoise(GetParam(), 77);
    const std::vector<float> rt60 = reverb(s, 5, fitFinishMs(GetParam()), 60.0f);
    const std::vector<float> rt30 = reverb(s, 5, fitFinishMs(GetParam()), 30.0f);
    const std::vector<float> rt20 = reverb(s, 5, fitFinishMs(GetParam()), 20.0f);
    for (int b = bandOf(125.f); b <= bandOf(8000.f); ++b) {
        const auto bi = static_cast<std::size_t>(b);
        ASSERT_GT(rt60[bi], 0.0f);
        EXPECT_NEAR(rt30[bi], rt60[bi] / 2, 1e-3 * rt60[bi]);
        EXPECT_NEAR(rt20[bi], rt60[bi] / 3, 1e-3 * rt60[bi]);
        EXPECT_NEAR(rt30[bi], GetParam() * 500.0, 0.15 * GetParam() * 500.0) << "band " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Reverb, DecayingNoise, ::testing::Values(0.5, 1.0));

TEST(Definition, DefinitionIsClarityThroughTheIdentity)
{
    const Samples s = decayingNoise(1.0, 31);
    for (int ms : {1, 50, 80, 100}) {
        const std::vector<float> c = clarity(s, ms);
        const std::vector<float> d = definition(s, ms);
        for (int b = bandOf(31.5f); b <= bandOf(16000.f); ++b) {
            const auto bi = static_cast<std::size_t>(b);
            ASSERT_GT(d[bi], 0.0f) << ms << " ms, band " << b;
            EXPECT_NEAR(d[bi], definitionFromClarity(c[bi]), 1e-3) << ms << " ms, band " << b;
        }
    }
}

// Time zero is the first arrival even when it precedes the strongest one by
// more than the 2 ms the callers' `pre` leaves: a direct sound at half the
// peak's amplitude 5 ms before the peak. Its reference is the same room with
// the two arrivals' amplitudes swapped, so the first arrival is also the
// strongest: both counted as early, the early and late energies of the two
// agree wherever the band filter's ringing of a spike stays within 50 ms.
TEST(Clarity, OnsetIsTheFirstArrivalWithinTwentyDecibelsOfThePeak)
{
    const int first = kPeak - 240; // 5 ms before the peak
    Samples late = decayingNoise(0.5, 77);
    late[static_cast<std::size_t>(first)] = 15000;
    late[kPeak] = 30000;
    Samples reference = late;
    reference[static_cast<std::size_t>(first)] = 30000;
    reference[kPeak] = 15000;

    std::vector<float> x(kBands), got(kBands), want(kBands);
    // The callers place `pre` 2 ms before their impulse's peak.
    Dovrin::RTClarity(late.data(), x.data(), got.data(), kRate, kPeak - 96, kBands, 16, 50);
    Dovrin::RTClarity(reference.data(), x.data(), want.data(), kRate, first - 96, kBands, 16, 50);
    for (int b = bandOf(500.f); b <= bandOf(10000.f); ++b) {
        const auto bi = static_cast<std::size_t>(b);
        ASSERT_NE(want[bi], 0.0f) << "band " << b;
        EXPECT_NEAR(got[bi], want[bi], 0.3) << "band " << x[bi] << " Hz";
    }
}

// The library reuses its band analysis while the data stay the same; every
// result must still be that of the data passed, whichever buffer holds them
// and however they were changed.
TEST(Reverberation, ResultsFollowTheDataNotTheBuffer)
{
    struct Results {
        std::vector<float> rt, c80, d50;
        bool operator==(const Results&) const = default;
    };
    auto all = [](const Samples& s) { return Results{reverb(s, 5, 300, 60.0f), clarity(s, 80), definition(s, 50)}; };
    const Samples base = decayingNoise(0.5, 42);
    struct Change {
        const char* name;
        std::size_t at;
        std::int16_t value;
    };
    // A spike in the tail, a sample past the end of the data (the valid
    // length and the noise window move), a change before the analysis start.
    const Change changes[] = {{"tail", 30000, 20000}, {"past the end", 200000, 3}, {"before the start", 100, 1}};
    const Results fromBase = all(base);
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        Samples changed = base;
        changed[c.at] = c.value;
        const Results expected = all(changed); // computed afresh: the last data differ

        Samples buffer = base;
        EXPECT_EQ(all(buffer), fromBase); // other storage, same data
        buffer[c.at] = c.value;           // changed in place
        const Results got = all(buffer);
        EXPECT_EQ(got, expected);
        if (c.at >= static_cast<std::size_t>(kPre)) {
            EXPECT_NE(got, fromBase);
        }
    }
}

TEST(Reverberation, BandsAndXValues)
{
    const Samples s = decayingNoise(0.5, 7);
    std::vector<float> x(kBands), y(kBands);
    Dovrin::ReverberationTime(s.data(), x.data(), y.data(), kRate, kPre, 5, 300, kBands, 16, 60.0f);
    EXPECT_EQ(x.front(), 20.0f);
    EXPECT_EQ(x[static_cast<std::size_t>(bandOf(1000.f))], 1000.0f);
    EXPECT_EQ(x.back(), 20000.0f);
    EXPECT_GT(y.back(), 0.0f); // 20 kHz band fits below 24 kHz

    // At 44.1 kHz the 20 kHz band reaches past half the rate.
    Dovrin::ReverberationTime(s.data(), x.data(), y.data(), 44100, 2117, 5, 300, kBands, 16, 60.0f);
    EXPECT_EQ(y.back(), 0.0f);
    EXPECT_GT(y[29], 0.0f);
}

TEST(Reverberation, DecayBelowTheNoiseGivesZero)
{
    // 0.5 s decays 70 dB to the background in 0.58 s: a fit up to 1.2 s runs
    // into the noise in every band.
    const Samples s = decayingNoise(0.5, 3);
    for (float v : reverb(s, 50, 1200, 60.0f))
        EXPECT_EQ(v, 0.0f);
}

// A direct sound and one reflection 6 dB down, 5 ms later.
Samples reflection()
{
    Samples s(Dovrin::kDecaySamples, 0);
    s[kPeak] = 30000;
    s[kPeak + 240] = 15000;
    return s;
}

struct Curve {
    std::vector<float> x, y;
};

Curve etc(void (*fn)(const std::int16_t*, float*, float*, std::int32_t, std::int32_t, std::int32_t), const Samples& s,
          int rate = kRate, int pre = kPre)
{
    Curve c{std::vector<float>(1000), std::vector<float>(1000)};
    fn(s.data(), c.x.data(), c.y.data(), 1000, rate, pre);
    return c;
}

float levelAt(const Curve& c, float ms)
{
    const auto it =
        std::min_element(c.x.begin(), c.x.end(), [&](float a, float b) { return std::abs(a - ms) < std::abs(b - ms); });
    return c.y[static_cast<std::size_t>(it - c.x.begin())];
}

TEST(EnergyTime, ReflectionShowsAtItsDelay)
{
    const Curve c = etc(Dovrin::GetFullRangeETC, reflection());
    EXPECT_FLOAT_EQ(c.x.front(), -50.0f);
    EXPECT_FLOAT_EQ(c.x.back(), 1000.0f);
    EXPECT_TRUE(std::is_sorted(c.x.begin(), c.x.end()));
    const float direct = levelAt(c, 0.0f);
    EXPECT_NEAR(direct, 20.0 * std::log10(30000.0), 0.1);
    EXPECT_NEAR(levelAt(c, 5.0f), direct - 6.02f, 0.2);
    // Between the two arrivals the envelope falls well below both.
    EXPECT_LT(levelAt(c, 2.5f), direct - 30.0f);

    // The octave-band curve shows the same delay and level difference.
    const Curve band = etc(Dovrin::GetETCThree, reflection());
    std::size_t late = 0;
    for (std::size_t i = 1; i < band.x.size(); ++i)
        if (band.x[i] > 3.0f && band.x[i] < 8.0f && (late == 0 || band.y[i] > band.y[late]))
            late = i;
    EXPECT_NEAR(band.x[late], 5.0f, 0.2f);
    EXPECT_NEAR(band.y[late], levelAt(band, 0.0f) - 6.02f, 0.5f);
}

TEST(EnergyTime, OctaveBandsSelectTheirBand)
{
    // A 6 kHz tone burst: full level in 4-8 kHz, far down in 1-2 kHz.
    Samples s(Dovrin::kDecaySamples, 0);
    for (int i = 0; i < 4800; ++i)
        s[static_cast<std::size_t>(kPeak + i)] = toSample(10000.0 * std::sin(2.0 * M_PI * 6000.0 * i / kRate));
    const float in = levelAt(etc(Dovrin::GetETCFive, s), 50.0f);
    const float out = levelAt(etc(Dovrin::GetETCThree, s), 50.0f);
    EXPECT_NEAR(in, 80.0f, 0.5f); // 20 lg 10000
    EXPECT_LT(out, in - 40.0f);
}

TEST(EnergyTime, SchroederCurveFollowsTheDecay)
{
    const double t60 = 0.5;
    const Samples s = decayingNoise(t60, 11);
    const Curve full = etc(Dovrin::GetFullRangeETC, s);
    const Curve sch = etc(Dovrin::GetETCOne, s);
    EXPECT_EQ(sch.x, full.x);
    // It starts at the peak level of the full-range curve and falls at
    // 60 dB per t60, without bending down at the noise.
    EXPECT_NEAR(levelAt(sch, 0.0f), *std::max_element(full.y.begin(), full.y.end()), 0.5);
    EXPECT_NEAR(levelAt(sch, 100.0f) - levelAt(sch, 400.0f), 60.0 * 0.3 / t60, 1.5);
    EXPECT_NEAR(levelAt(sch, 600.0f) - levelAt(sch, 900.0f), 60.0 * 0.3 / t60, 3.0);
    EXPECT_TRUE(std::is_sorted(sch.y.rbegin() + 1, sch.y.rend() - 300)); // falling after the peak
}

TEST(EnergyTime, DownSampledCurveStartsTwoMillisecondsBeforeTheImpulse)
{
    // A measurement decimated by 64 at 48 kHz: 750 Hz, the impulse 50 ms
    // (37.5 samples) in. The callers pass the full-rate count 2304.
    const int rate = 750;
    Samples s(Dovrin::kDecaySamples, 0);
    for (int i = 0; i < 4096; ++i)
        s[static_cast<std::size_t>(i)] = 1; // the decimated noise floor
    s[38] = 30000;
    const Curve c = etc(Dovrin::GetDownSampledETC, s, rate, 2304);
    EXPECT_FLOAT_EQ(c.x.front(), -2.0f);
    EXPECT_NEAR(c.x[1] - c.x[0], 1000.0 / rate, 1e-3);
    const auto peak = static_cast<std::size_t>(std::max_element(c.y.begin(), c.y.end()) - c.y.begin());
    EXPECT_NEAR(c.x[peak], 0.0f, 1000.0f / rate);
    EXPECT_NEAR(c.y[peak], 20.0 * std::log10(30000.0), 0.5);
}

// The program's own recording levels: an impulse of 32767 at 50 ms and a
// noise tail of T = 0.5 s starting `belowDb` under it, rounded to 16 bits.
// The quieter tails fall below one step of the samples within the fit and
// then round to exact zeros, so no noise is ever measured.
Samples diracAndTail(double belowDb, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    Samples s(Dovrin::kDecaySamples, 0);
    s[kPeak] = 32767;
    const double start = 32767.0 * std::pow(10.0, -belowDb / 20.0);
    for (int i = kPeak + 1; i < 4 * kRate; ++i)
        s[static_cast<std::size_t>(i)] =
            toSample(start * std::exp(-std::log(1000.0) * (i - kPeak) / (0.5 * kRate)) * g(gen));
    return s;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

class QuietTail : public ::testing::TestWithParam<double> {};

// The median over the thirds 500 Hz to 8 kHz and a few realisations of the
// default fit, 50 to 200 ms: rounding to whole samples is no noise to take
// off a tail that has gone to zeros.
TEST_P(QuietTail, ReadsTheDecayOfTheTail)
{
    std::vector<double> rt;
    for (unsigned seed = 0; seed < 12; ++seed) {
        const std::vector<float> y = reverb(diracAndTail(GetParam(), 300 + seed), 50, 200, 60.0f);
        for (int b = bandOf(500.f); b <= bandOf(8000.f); ++b)
            rt.push_back(y[static_cast<std::size_t>(b)]);
    }
    EXPECT_NEAR(median(rt), 500.0, 5.0);
}

INSTANTIATE_TEST_SUITE_P(Reverb, QuietTail, ::testing::Values(41.0, 61.0, 70.0));

// Data whose noise was never measured, because they fall to exact zeros: no
// fit that runs past where the decay meets the samples' rounding may give a
// time, whatever the transforms' own rounding leaves down there.
TEST(Reverberation, NoTimeWhereTheNoiseWasNeverMeasured)
{
    // A smooth decay: above some 160 Hz the bands see only their own
    // filter's ringing of its start, then the staircase of its rounding.
    Samples exponential(Dovrin::kDecaySamples, 0);
    for (int i = kPeak; i < Dovrin::kDecaySamples; ++i)
        exponential[static_cast<std::size_t>(i)] =
            toSample(20000.0 * std::exp(-std::log(1000.0) * (i - kPeak) / (0.5 * kRate)));
    Samples lone(Dovrin::kDecaySamples, 0);
    lone[kPeak] = 20000;
    struct Case {
        const char* name;
        Samples samples;
        int start, finish;
    };
    const Case cases[] = {
        {"exponential", exponential, 50, 200},
        {"lone Dirac", lone, 50, 200},
        {"tail past its zeros", diracAndTail(61.0, 5), 50, 700},
        {"quiet tail past its zeros", diracAndTail(70.0, 5), 50, 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<float> y = reverb(c.samples, c.start, c.finish, 60.0f);
        for (int b = bandOf(200.f); b < kBands; ++b)
            EXPECT_EQ(y[static_cast<std::size_t>(b)], 0.0f) << "band " << b;
    }
}

// Edge inputs: finite results, nothing written past the stated length.
struct EdgeCase {
    const char* name;
    Samples samples;
    int rate, pre, n, bands, start, finish, time;
};

std::vector<EdgeCase> edgeCases()
{
    const Samples noise = decayingNoise(0.5, 5);
    Samples one(Dovrin::kDecaySamples, 0);
    one[kPeak] = 20000;
    Samples brief(Dovrin::kDecaySamples, 0); // 4 ms of data, the valid length short of one noise window
    for (int i = 0; i < 192; ++i)
        brief[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(i == 20 ? 20000 : (i * 37) % 9 - 4);
    Samples two(Dovrin::kDecaySamples, 0);
    two[0] = 1;
    two[1] = -1;
    Samples full(Dovrin::kDecaySamples, 0);
    for (std::size_t i = 0; i < full.size(); ++i)
        full[i] = static_cast<std::int16_t>(i % 7 == 0 ? 30000 : -3);
    return {
        {"all zero", Samples(Dovrin::kDecaySamples, 0), kRate, kPre, 1000, 31, 50, 200, 80},
        {"time 0", noise, kRate, kPre, 1000, 31, 50, 200, 0},
        {"time 101", noise, kRate, kPre, 1000, 31, 50, 200, 101},
        {"start after finish", noise, kRate, kPre, 1000, 31, 200, 50, 50},
        {"start equals finish", noise, kRate, kPre, 1000, 31, 100, 100, 50},
        {"pre past the data", noise, kRate, 262000, 1000, 31, 50, 200, 50},
        {"negative pre", noise, kRate, -5000, 1000, 31, 50, 200, 50},
        {"rate 0", noise, 0, kPre, 1000, 31, 50, 200, 50},
        {"lone Dirac", one, kRate, kPre, 1000, 31, 50, 200, 50},
        {"4 ms of data", brief, kRate, 0, 1000, 31, 1, 3, 2},
        {"two samples", two, kRate, 0, 1000, 31, 0, 1, 1},
        {"data to the last index", full, kRate, kPre, 1000, 31, 50, 1200, 50},
        {"few points and bands", noise, kRate, kPre, 7, 3, 50, 200, 50},
        {"single point", noise, kRate, kPre, 1, 1, 0, 1, 1},
        {"no points", noise, kRate, kPre, 0, 0, 50, 200, 50},
        {"more bands asked", noise, kRate, kPre, 1000, 40, 50, 200, 50},
    };
}

TEST(EdgeInputs, FiniteAndWithinLength)
{
    constexpr float kSentinel = 12345.0f;
    constexpr int kSpare = 16;
    using EtcFn = void (*)(const std::int16_t*, float*, float*, std::int32_t, std::int32_t, std::int32_t);
    const EtcFn etcs[] = {Dovrin::GetFullRangeETC, Dovrin::GetETCOne,  Dovrin::GetETCTwo,        Dovrin::GetETCThree,
                          Dovrin::GetETCFour,      Dovrin::GetETCFive, Dovrin::GetDownSampledETC};
    for (const EdgeCase& c : edgeCases()) {
        SCOPED_TRACE(c.name);
        auto check = [&](const std::vector<float>& x, const std::vector<float>& y, int n) {
            for (int i = 0; i < n; ++i) {
                ASSERT_TRUE(std::isfinite(x[static_cast<std::size_t>(i)])) << i;
                ASSERT_TRUE(std::isfinite(y[static_cast<std::size_t>(i)])) << i;
            }
            for (std::size_t i = static_cast<std::size_t>(std::max(n, 0)); i < x.size(); ++i) {
                ASSERT_EQ(x[i], kSentinel) << i;
                ASSERT_EQ(y[i], kSentinel) << i;
            }
        };
        for (EtcFn fn : etcs) {
            std::vector<float> x(static_cast<std::size_t>(c.n + kSpare), kSentinel), y = x;
            fn(c.samples.data(), x.data(), y.data(), c.n, c.rate, c.pre);
            check(x, y, c.n);
        }
        const int written = std::min(c.bands, 31);
        for (int k = 0; k < 5; ++k) {
            std::vector<float> x(static_cast<std::size_t>(c.bands + kSpare), kSentinel), y = x;
            const std::int16_t* s = c.samples.data();
            switch (k) {
            case 0:
                Dovrin::ReverberationTime(s, x.data(), y.data(), c.rate, c.pre, c.start, c.finish, c.bands, 16, 60.f);
                break;
            case 1:
                Dovrin::ReverberationTime(s, x.data(), y.data(), c.rate, c.pre, c.start, c.finish, c.bands, 16, 20.f);
                break;
            case 2:
                Dovrin::RTClarity(s, x.data(), y.data(), c.rate, c.pre, c.bands, 16, c.time);
                break;
            case 3:
                Dovrin::RTDefinition(s, x.data(), y.data(), c.rate, c.pre, c.bands, 16, c.time);
                break;
            default:
                Dovrin::ReverberationTime(s, x.data(), y.data(), c.rate, c.pre, c.start, c.finish, c.bands, 16, 0.f);
                break;
            }
            check(x, y, written);
            for (int b = 0; b < written; ++b) {
                if (k == 3) {
                    EXPECT_GE(y[static_cast<std::size_t>(b)], 0.0f);
                    EXPECT_LE(y[static_cast<std::size_t>(b)], 100.0f);
                }
                if (k == 2) {
                    EXPECT_GE(y[static_cast<std::size_t>(b)], -100.0f);
                    EXPECT_LE(y[static_cast<std::size_t>(b)], 100.0f);
                }
                if (k != 2) {
                    EXPECT_GE(y[static_cast<std::size_t>(b)], 0.0f);
                }
            }
        }
    }
}

TEST(EdgeInputs, SilenceAndImpossibleIntervalsGiveZero)
{
    const Samples zero(Dovrin::kDecaySamples, 0);
    const Samples noise = decayingNoise(0.5, 9);
    for (float v : reverb(zero, 50, 200, 60.f))
        EXPECT_EQ(v, 0.0f);
    for (float v : clarity(zero, 80))
        EXPECT_EQ(v, 0.0f);
    for (float v : reverb(noise, 200, 50, 60.f))
        EXPECT_EQ(v, 0.0f);
    // No early energy at time 0: definition 0, clarity at its floor.
    for (float v : definition(noise, 0))
        EXPECT_EQ(v, 0.0f);
    EXPECT_EQ(clarity(noise, 0)[static_cast<std::size_t>(bandOf(1000.f))], -100.0f);
    const Curve c = etc(Dovrin::GetFullRangeETC, zero);
    for (float v : c.y)
        EXPECT_EQ(v, Dovrin::kEtcFloorDb);
}

} // namespace

namespace {

// A Dirac of 32767 at 50 ms and, `gapMs` after it, a Gaussian tail of rms
// `tailRms` falling 60 dB in t60, over steady Gaussian noise `noiseDb` under
// the tail's start along the whole record (none for noiseDb 0), rounded to
// 16 bits. The noise has a generator of its own, so the same seed gives the
// same tail with and without it.
struct DiracTail {
    double t60;
    double tailRms;
    int gapMs;
};

Samples diracTailNoise(const DiracTail& r, double noiseDb, unsigned seed)
{
    std::mt19937 tailGen(seed), noiseGen(seed + 7919u);
    std::normal_distribution<double> tail(0.0, 1.0), noise(0.0, 1.0);
    const double noiseRms = noiseDb > 0.0 ? r.tailRms * std::pow(10.0, -noiseDb / 20.0) : 0.0;
    const int start = kPeak + r.gapMs * kRate / 1000;
    Samples s(Dovrin::kDecaySamples, 0);
    for (int i = 0; i < Dovrin::kDecaySamples; ++i) {
        double v = noiseRms > 0.0 ? noiseRms * noise(noiseGen) : 0.0;
        if (i == kPeak)
            v += 32767.0;
        if (i > start)
            v += r.tailRms * std::exp(-std::log(1000.0) * (i - start) / (r.t60 * kRate)) * tail(tailGen);
        s[static_cast<std::size_t>(i)] = toSample(v);
    }
    return s;
}

// The clarity the impulse itself has, in every band alike (both parts are
// white): the tail's energy per sample falls as rho^j, j samples after its
// start, so it holds E = sigma^2 rho / (1 - rho) in all and the share
// q = rho^J after a boundary J samples past its start; the Dirac (D) is all
// early. C = 10 lg ((D^2 + E (1 - q)) / (E q)).
double closedFormClarity(const DiracTail& r, int ms)
{
    const double rho = std::pow(10.0, -6.0 / (r.t60 * kRate));
    const double e = r.tailRms * r.tailRms * rho / (1.0 - rho);
    const double q = std::pow(rho, (ms - r.gapMs) * kRate / 1000.0);
    return 10.0 * std::log10((32767.0 * 32767.0 + e * (1.0 - q)) / (e * q));
}

struct NoisyTail {
    double t60;
    double noiseDb;         // steady noise under the tail's start
    double clarityOffShare; // thirds allowed a C50 or C80 more than 3 dB off the closed form
    bool allRead;           // every third gives RT, C and D
};

class NoisyTailCase : public ::testing::TestWithParam<NoisyTail> {};

// Thirds 500 Hz to 8 kHz of a tail 41 dB under its Dirac, over two noise
// realisations: a third that cannot be read clear of its noise gives no
// value, for RT, C and D alike; those that give one are right. The default
// fit, 50 to 200 ms.
TEST_P(NoisyTailCase, ValuesAreRightOrNone)
{
    const NoisyTail c = GetParam();
    const DiracTail room{c.t60, 32767.0 * std::pow(10.0, -41.0 / 20.0), 0};
    int thirds = 0, clarityOff = 0, rtOutside = 0;
    std::vector<double> rtChange; // against the same tail without noise
    for (unsigned seed = 0; seed < 2; ++seed) {
        const Samples s = diracTailNoise(room, c.noiseDb, 40 + seed);
        const std::vector<float> rt = reverb(s, 50, 200, 60.0f), c50 = clarity(s, 50), c80 = clarity(s, 80),
                                 d50 = definition(s, 50);
        const std::vector<float> quietRt = reverb(diracTailNoise(room, 0.0, 40 + seed), 50, 200, 60.0f);
        for (int b = bandOf(500.f); b <= bandOf(8000.f); ++b) {
            const auto bi = static_cast<std::size_t>(b);
            SCOPED_TRACE(::testing::Message() << "seed " << seed << ", band " << b);
            ++thirds;
            EXPECT_EQ(c50[bi] == 0.0f, d50[bi] == 0.0f);
            if (c.allRead) {
                EXPECT_GT(rt[bi], 0.0f);
                EXPECT_NE(c50[bi], 0.0f);
                EXPECT_NE(c80[bi], 0.0f);
            }
            const bool off50 = c50[bi] != 0.0f && std::abs(c50[bi] - closedFormClarity(room, 50)) > 3.0;
            const bool off80 = c80[bi] != 0.0f && std::abs(c80[bi] - closedFormClarity(room, 80)) > 3.0;
            clarityOff += off50 || off80 ? 1 : 0;
            if (rt[bi] != 0.0f && (rt[bi] < 500.0 * c.t60 || rt[bi] > 2000.0 * c.t60))
                ++rtOutside;
            if (rt[bi] != 0.0f && quietRt[bi] != 0.0f)
                rtChange.push_back(rt[bi] / quietRt[bi] - 1.0);
        }
    }
    EXPECT_LE(clarityOff, c.clarityOffShare * thirds);
    EXPECT_LE(rtOutside, c.allRead ? 0 : thirds / 20);
    // 20 dB clear, a decay of 1 s or more reaches the noise well after the
    // fit's end: its RT is that of the tail without noise.
    if (c.noiseDb >= 20.0 && c.t60 >= 1.0) {
        ASSERT_GE(rtChange.size(), static_cast<std::size_t>(thirds / 2));
        EXPECT_NEAR(median(rtChange), 0.0, 0.05);
    }
}

INSTANTIATE_TEST_SUITE_P(Reverb, NoisyTailCase,
                         ::testing::Values(NoisyTail{0.5, 10, 0.1, false}, NoisyTail{1.0, 10, 0.1, false},
                                           NoisyTail{2.0, 10, 0.1, false}, NoisyTail{0.5, 15, 0.3, false},
                                           NoisyTail{1.0, 15, 0.3, false}, NoisyTail{2.0, 15, 0.3, false},
                                           NoisyTail{0.5, 20, 0.1, false}, NoisyTail{1.0, 20, 0.1, false},
                                           NoisyTail{2.0, 20, 0.1, false}, NoisyTail{0.5, 40, 0.05, true},
                                           NoisyTail{1.0, 40, 0.05, true}, NoisyTail{2.0, 40, 0.05, true}),
                         [](const auto& info) {
                             return "T" + std::to_string(static_cast<int>(info.param.t60 * 10)) + "Noise" +
                                    std::to_string(static_cast<int>(info.param.noiseDb));
                         });

// A room's first reflections come some time after the direct sound: a
// Dirac, 20 ms of silence, then a tail of 1000 rms (T = 0.7 s), 30 dB over
// steady noise. Every third from 250 Hz reads the clarity the same impulse
// has without the noise, most give an RT, and none a wild one.
TEST(Reverberation, GapBeforeTheTailReadsAsWithoutNoise)
{
    const DiracTail room{0.7, 1000.0, 20};
    for (unsigned seed = 0; seed < 2; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        const Samples noisy = diracTailNoise(room, 30.0, 60 + seed);
        const std::vector<float> c80 = clarity(noisy, 80), rt = reverb(noisy, 50, 200, 60.0f);
        const std::vector<float> want = clarity(diracTailNoise(room, 0.0, 60 + seed), 80);
        int withRt = 0, thirds = 0;
        for (int b = bandOf(250.f); b <= bandOf(8000.f); ++b) {
            const auto bi = static_cast<std::size_t>(b);
            ++thirds;
            ASSERT_NE(c80[bi], 0.0f) << "band " << b;
            EXPECT_NEAR(c80[bi], want[bi], 3.0) << "band " << b;
            if (rt[bi] != 0.0f) {
                ++withRt;
                EXPECT_GT(rt[bi], 350.0f) << "band " << b;
                EXPECT_LT(rt[bi], 1400.0f) << "band " << b;
            }
        }
        EXPECT_GE(4 * withRt, 3 * thirds);
    }
}

} // namespace

namespace {

// Decays as measurements bring them, each against the same draw without
// its noise and against its closed form, judged by two counts over several
// draws rather than by one: how many values are wild, how many are given.
enum class Source {
    DiracAndTail, // a Dirac of 32767 and a tail 30 dB under it
    LoudTail,     // a Dirac of 32767 and a tail 10 dB under it: the peak some 30 dB over the lead's noise
    TailOnly,     // a diffuse tail of 8000 rms without a direct sound
    Exponential,  // 30000 * 10^(-3 t / T) from the impulse on, no noise at all
};
enum class Colour { White, Pink, Rumble };

struct DecayCase {
    const char* name;
    Source source;
    double t60;
    int gapMs;      // silence between the Dirac and the tail's start
    Colour colour;  // of the steady noise along the whole record
    double noiseDb; // under the tail's start: per sample for white, in the 1 kHz third for pink, 160 Hz for rumble
    int rate;
    int rtStart, rtFinish; // the RT window, ms after the onset
    double fromHz;         // the thirds judged: fromHz to 8 kHz
    double c80Right;       // share of thirds x draws with C80 within 1 dB of the draw without noise, at least
    double rtRight;        // share with RT within 5 % of the draw without noise, at least
    double c80Given;       // share with a C80, with and without the noise, at least
};

// Power transfer of y = a y + (1 - a) x at f.
double onePolePower(double a, double f, int rate)
{
    const double w = 2.0 * M_PI * f / rate;
    return (1.0 - a) * (1.0 - a) / (1.0 - 2.0 * a * std::cos(w) + a * a);
}

double poleFor(double cornerHz, int rate)
{
    return std::exp(-2.0 * M_PI * cornerHz / rate);
}

// Steady noise of the case's colour, its power density at the colour's
// reference frequency that of white noise of rms `rms`. Pink is a sum of
// independent one-pole branches an octave apart, each weighted by its
// corner's inverse; rumble is white noise through two poles at 60 Hz.
std::vector<double> steadyNoise(Colour colour, double rms, int rate, int count, unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    std::vector<double> out(static_cast<std::size_t>(count), 0.0);
    if (colour == Colour::White) {
        for (double& v : out)
            v = rms * g(gen);
        return out;
    }
    if (colour == Colour::Rumble) {
        const double a = poleFor(60.0, rate);
        const double gain = rms / onePolePower(a, 160.0, rate);
        double y1 = 0.0, y2 = 0.0;
        for (double& v : out) {
            y1 = a * y1 + (1.0 - a) * g(gen);
            y2 = a * y2 + (1.0 - a) * y1;
            v = gain * y2;
        }
        return out;
    }
    std::vector<double> poles, weights, state;
    double power = 0.0;
    for (double corner = 20.0; corner < 0.4 * rate; corner *= 2.0) {
        poles.push_back(poleFor(corner, rate));
        weights.push_back(1.0 / std::sqrt(corner));
        power += onePolePower(poles.back(), 1000.0, rate) / corner;
    }
    state.assign(poles.size(), 0.0);
    const double gain = rms / std::sqrt(power);
    for (double& v : out) {
        double sum = 0.0;
        for (std::size_t k = 0; k < poles.size(); ++k) {
            state[k] = poles[k] * state[k] + (1.0 - poles[k]) * g(gen);
            sum += weights[k] * state[k];
        }
        v = gain * sum;
    }
    return out;
}

// The impulse of a case, its peak 50 ms in; noiseDb 0 draws it without noise.
Samples drawCase(const DecayCase& c, bool withNoise, unsigned seed)
{
    const int peak = c.rate / 20;
    Samples s(Dovrin::kDecaySamples, 0);
    if (c.source == Source::Exponential) {
        for (int i = peak; i < Dovrin::kDecaySamples; ++i)
            s[static_cast<std::size_t>(i)] = toSample(30000.0 * std::pow(10.0, -3.0 * (i - peak) / (c.t60 * c.rate)));
        return s;
    }
    const double tailRms = c.source == Source::TailOnly
                               ? 8000.0
                               : 32767.0 * std::pow(10.0, (c.source == Source::LoudTail ? -10 : -30) / 20.0);
    const std::vector<double> noise = withNoise ? steadyNoise(c.colour, tailRms * std::pow(10.0, -c.noiseDb / 20.0),
                                                              c.rate, Dovrin::kDecaySamples, seed + 7919u)
                                                : std::vector<double>(Dovrin::kDecaySamples, 0.0);
    std::mt19937 gen(seed);
    std::normal_distribution<double> g(0.0, 1.0);
    const int start = peak + c.gapMs * c.rate / 1000;
    const double perSample = -std::log(1000.0) / (c.t60 * c.rate);
    for (int i = 0; i < Dovrin::kDecaySamples; ++i) {
        double v = noise[static_cast<std::size_t>(i)];
        if (i == peak && c.source != Source::TailOnly)
            v += 32767.0;
        if (i >= start && (i > start || c.source == Source::TailOnly))
            v += tailRms * std::exp(perSample * (i - start)) * g(gen);
        s[static_cast<std::size_t>(i)] = toSample(v);
    }
    return s;
}

struct Readings {
    std::vector<float> hz, rt, c50, c80;
};

Readings readCase(const Samples& s, const DecayCase& c)
{
    Readings r{std::vector<float>(kBands), std::vector<float>(kBands), std::vector<float>(kBands),
               std::vector<float>(kBands)};
    const int pre = c.rate * 48 / 1000;
    Dovrin::ReverberationTime(s.data(), r.hz.data(), r.rt.data(), c.rate, pre, c.rtStart, c.rtFinish, kBands, 16,
                              60.0f);
    Dovrin::RTClarity(s.data(), r.hz.data(), r.c50.data(), c.rate, pre, kBands, 16, 50);
    Dovrin::RTClarity(s.data(), r.hz.data(), r.c80.data(), c.rate, pre, kBands, 16, 80);
    return r;
}

struct Counts {
    int thirds = 0;
    int rtGiven = 0, rtRight = 0, rtWild = 0, quietRtWild = 0;
    int c80Given = 0, quietC80Given = 0, c80Right = 0, cWild = 0;
};

Counts countCase(const DecayCase& c, int draws)
{
    Counts n;
    const double t = 1000.0 * c.t60;
    for (int d = 0; d < draws; ++d) {
        const unsigned seed = 500u + 31u * static_cast<unsigned>(d);
        const Readings got = readCase(drawCase(c, true, seed), c);
        const Readings quiet = readCase(drawCase(c, false, seed), c);
        for (int b = 0; b < kBands; ++b) {
            const auto i = static_cast<std::size_t>(b);
            if (got.hz[i] < c.fromHz - 1.0 || got.hz[i] > 8001.0f)
                continue;
            ++n.thirds;
            const auto wildRt = [&](float v) { return v != 0.0f && (v < 0.5 * t || v > 2.0 * t); };
            n.rtGiven += got.rt[i] != 0.0f ? 1 : 0;
            n.rtRight += got.rt[i] != 0.0f && std::abs(got.rt[i] - quiet.rt[i]) <= 0.05 * quiet.rt[i] ? 1 : 0;
            // A narrow band's own draw can decay outside T/2..2T: the noise
            // made a value wild only where it also moved it off that draw's.
            const bool asQuiet = quiet.rt[i] != 0.0f && std::abs(got.rt[i] - quiet.rt[i]) <= 0.25 * quiet.rt[i];
            n.rtWild += wildRt(got.rt[i]) && !asQuiet ? 1 : 0;
            n.quietRtWild += wildRt(quiet.rt[i]) ? 1 : 0;
            n.c80Given += got.c80[i] != 0.0f ? 1 : 0;
            n.quietC80Given += quiet.c80[i] != 0.0f ? 1 : 0;
            n.c80Right += got.c80[i] != 0.0f && quiet.c80[i] != 0.0f && std::abs(got.c80[i] - quiet.c80[i]) <= 1.0;
            const auto off = [](float v, float want) {
                return v != 0.0f && (want == 0.0f || std::abs(v - want) > 3.0);
            };
            n.cWild += off(got.c50[i], quiet.c50[i]) || off(got.c80[i], quiet.c80[i]) ? 1 : 0;
        }
    }
    return n;
}

constexpr DecayCase kDecayCases[] = {
    // name, source, T, gap, colour, noise dB, rate, RT window, from Hz, C80 right, RT right, C80 given
    {"white18 T0.3", Source::DiracAndTail, 0.3, 0, Colour::White, 18, kRate, 50, 200, 125, 0, 0, 0},
    {"white18 T0.8", Source::DiracAndTail, 0.8, 0, Colour::White, 18, kRate, 50, 200, 125, 0.6, 0.1, 0},
    {"white18 T1.5", Source::DiracAndTail, 1.5, 0, Colour::White, 18, kRate, 50, 200, 125, 0.85, 0.45, 0},
    {"white18 T3", Source::DiracAndTail, 3.0, 0, Colour::White, 18, kRate, 50, 200, 125, 0.85, 0.7, 0},
    {"white25 T0.8", Source::DiracAndTail, 0.8, 0, Colour::White, 25, kRate, 50, 200, 125, 0.9, 0.55, 0.95},
    {"white25 T3", Source::DiracAndTail, 3.0, 0, Colour::White, 25, kRate, 50, 200, 125, 0.95, 0.8, 0.95},
    {"white30 T1.5", Source::DiracAndTail, 1.5, 0, Colour::White, 30, kRate, 50, 200, 125, 0.9, 0.8, 0},
    {"pink18 T0.8", Source::DiracAndTail, 0.8, 0, Colour::Pink, 18, kRate, 50, 200, 125, 0, 0, 0},
    {"pink25 T1.5", Source::DiracAndTail, 1.5, 0, Colour::Pink, 25, kRate, 50, 200, 125, 0.6, 0.5, 0},
    {"rumble18 T1.5", Source::DiracAndTail, 1.5, 0, Colour::Rumble, 18, kRate, 50, 200, 125, 0.75, 0.7, 0},
    {"rumble25 T0.8", Source::DiracAndTail, 0.8, 0, Colour::Rumble, 25, kRate, 50, 200, 125, 0.85, 0.7, 0},
    {"noisy lead T0.5", Source::LoudTail, 0.5, 0, Colour::White, 20, kRate, 50, 200, 125, 0, 0, 0},
    {"noisy lead 15 T0.5", Source::LoudTail, 0.5, 0, Colour::White, 15, kRate, 50, 200, 125, 0, 0, 0},
    {"no direct 18 T0.8", Source::TailOnly, 0.8, 0, Colour::White, 18, kRate, 50, 200, 125, 0.5, 0, 0},
    {"gap20", Source::DiracAndTail, 0.7, 20, Colour::White, 30, kRate, 50, 200, 250, 0.9, 0.8, 15.0 / 16.0},
    {"gap60", Source::DiracAndTail, 0.7, 60, Colour::White, 30, kRate, 50, 200, 250, 0.9, 0.8, 15.0 / 16.0},
    {"gap100", Source::DiracAndTail, 0.7, 100, Colour::White, 30, kRate, 50, 200, 250, 0.9, 0.8, 15.0 / 16.0},
    {"panel 75-525 T0.9", Source::DiracAndTail, 0.9, 0, Colour::White, 60, kRate, 75, 525, 125, 0.9, 0.9, 0},
    {"panel 75-525 white25", Source::DiracAndTail, 0.8, 0, Colour::White, 25, kRate, 75, 525, 125, 0, 0, 0},
};

// Over every case: no C more than 3 dB off the draw without noise, no RT
// outside T/2..2T more often than without the noise, and the readable ones
// read: at 18 dB three in four C80 right over T = 0.8-3 s, two in five RT;
// at 25 dB nineteen in twenty C80.
TEST(DecayTable, WildValuesNoneAndReadableValuesGiven)
{
    constexpr int kDraws = 3;
    const bool print = std::getenv("ZYL_PRINT_DECAYS") != nullptr;
    for (const DecayCase& c : kDecayCases) {
        SCOPED_TRACE(c.name);
        const Counts n = countCase(c, kDraws);
        if (print)
            std::printf("%-22s thirds %3d  RT given %3d right %3d wild %2d (quiet %2d)  C80 given %3d (quiet %3d) "
                        "right %3d  C wild %2d\n",
                        c.name, n.thirds, n.rtGiven, n.rtRight, n.rtWild, n.quietRtWild, n.c80Given, n.quietC80Given,
                        n.c80Right, n.cWild);
        EXPECT_EQ(n.cWild, 0);
        EXPECT_LE(n.rtWild, n.quietRtWild);
        EXPECT_GE(n.c80Right, c.c80Right * n.thirds);
        EXPECT_GE(n.rtRight, c.rtRight * n.thirds);
        EXPECT_GE(std::min(n.c80Given, n.quietC80Given), c.c80Given * n.thirds);
    }
}

// Noise-free exponentials rounded to 16 bits: above some 160 Hz the bands
// hold only their rounding after the first milliseconds, and give no RT.
TEST(DecayTable, NoTimeFromTheRoundingOfANoiseFreeDecay)
{
    for (int rate : {44100, 48000}) {
        SCOPED_TRACE(rate);
        const DecayCase c{"exponential", Source::Exponential, 2.0, 0, Colour::White, 0, rate, 50, 200, 200, 0, 0, 0};
        const Readings r = readCase(drawCase(c, false, 1), c);
        for (int b = 0; b < kBands; ++b) {
            const auto i = static_cast<std::size_t>(b);
            if (r.hz[i] > 161.0f) {
                EXPECT_EQ(r.rt[i], 0.0f) << r.hz[i] << " Hz";
            }
        }
    }
}

} // namespace
