// The distortion measurement's heavy steps, each on one core: the analysis
// of a run (both transforms, the lists, the bands, the texts), a 16-tone
// stimulus build, one draw of the multitone set search with its spacing,
// and the power spectral density of the noise-shaping recording.

#include "distortion/Analysis.h"
#include "distortion/Products.h"
#include "platform/velk/PowerSpectralDensity.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

const std::vector<float>& Tones()
{
    static const std::vector<float> t(Distortion::MultiToneFrequencies.begin(), Distortion::MultiToneFrequencies.end());
    return t;
}

// Times the whole analysis of one run, including the product lists and the texts. The recording is
// half the stimulus plus Gaussian noise with a standard deviation of 2, and the seed is fixed so
// every run sees the same data.
void AnalysisOfARun(benchmark::State& state)
{
    std::vector<float> work;
    std::vector<std::int16_t> stimulus;
    Distortion::SynthesizeMultiTone(Tones(), 48000, work, stimulus);
    std::vector<float> recording(Distortion::StimulusSamples), noise(Distortion::NoiseSamples + 1);
    std::mt19937 gen(3);
    std::normal_distribution<float> g(0.0f, 2.0f);
    for (int k = 0; k < Distortion::StimulusSamples; ++k)
        recording[static_cast<std::size_t>(k)] = 0.5f * stimulus[static_cast<std::size_t>(k)] + g(gen);
    for (float& v : noise)
        v = g(gen);
    std::vector<float> mic, ref, nmic, nref;
    // mic and nmic are refilled while timing is paused, so each iteration starts from the same
    // input and only the analysis itself is counted.
    for (auto _ : state) {
        state.PauseTiming();
        mic = recording;
        nmic = noise;
        state.ResumeTiming();
        const bool ok = Distortion::LevelsAcceptable(mic);
        Distortion::WindowedPowerSpectrum(nmic, nref, Distortion::NoiseOrder);
        Distortion::WindowedPowerSpectrum(mic, ref, Distortion::MeasurementOrder);
        const Distortion::ProductLists lists = Distortion::BuildProductLists(Tones(), {});
        // MeasureBands reads mic and nmic after the two spectrum calls above, so those calls must
        // stay ahead of it.
        const Distortion::BandPowers p = Distortion::MeasureBands(mic, nmic, 48000, Tones(), lists.imd, lists.hd);
        const Distortion::ResultTexts r = Distortion::FormatResults(p.E, p.I, p.H, Distortion::Unit::Db);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(r.imd.size());
    }
    // The label puts the target next to the measured time in the report.
    state.SetLabel("target < 60 ms");
}
BENCHMARK(AnalysisOfARun)->Unit(benchmark::kMillisecond);

void MultiToneBuild(benchmark::State& state)
{
    std::vector<float> work;
    std::vector<std::int16_t> out;
    for (auto _ : state) {
        Distortion::SynthesizeMultiTone(Tones(), 48000, work, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("target < 200 ms");
}
BENCHMARK(MultiToneBuild)->Unit(benchmark::kMillisecond);

void SearchDraw(benchmark::State& state)
{
    std::mt19937 engine(5);
    // engine() gives 32 bits; shifting right by 5 keeps 27 bits, and dividing by 2^27 maps them
    // into [0, 1). For example, the largest value, 4294967295 >> 5 = 134217727, becomes about
    // 0.99999999.
    Distortion::UniformGenerator g = [&engine] { return (engine() >> 5) / 134217728.0; };
    std::vector<float> tones, products;
    // tones and products persist across iterations, so after the first draw the search reuses
    // their storage.
    for (auto _ : state) {
        const float s =
            Distortion::FindMultiToneFrequencies(20, 20000, 0.666667f, 3, 2, tones, products, 20, 20000, 50000, g);
        benchmark::DoNotOptimize(s);
    }
    state.SetLabel("target < 50 us");
}
BENCHMARK(SearchDraw)->Unit(benchmark::kMicrosecond);

void NoiseSpectrum(benchmark::State& state)
{
    std::vector<float> x(393216), out(393217);
    std::mt19937 gen(9);
    std::normal_distribution<float> g(0.0f, 100.0f);
    // The input is filled once, outside the loop, with Gaussian noise of standard deviation 100
    // from a fixed seed, so every iteration transforms the same data.
    for (float& v : x)
        v = g(gen);
    for (auto _ : state) {
        Velk::PowerSpectralDensity(x.data(), static_cast<int>(x.size()), out.data(), 14, 200);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetLabel("target < 10 ms");
}
BENCHMARK(NoiseSpectrum)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
