// Timings of frequency-domain averaging: one measurement file accumulated
// (compensation, band normalisation, aperture, 2^17-point power spectrum,
// the sum), and Done into a new averaged measurement window with its views
// computed, on the document alone (no widgets). Targets on one core: one
// file under 25 ms; Done to the computed views under 120 ms.
//
// Run by hand, pinned to one core: taskset -c 0 bench_averaging

#include "acquisition/MeasurementHandOver.h"
#include "analysis/Recalculate.h"
#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"
#include "document/MeasurementFile.h"
#include "overlay/Averaging.h"
#include "support/StubMeasurementWindow.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int kRate = 48000;
constexpr int kPeak = 2400;

// A two-channel room measurement as a file gives it: a direct sound, a
// reflection and a noisy diffuse tail over the whole packed block, and a
// band-limited sound-card reference.
Averaging::AveragingFile roomFile(unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    Averaging::AveragingFile f;
    Module1::SetDefaultConfiguration(f.config);
    f.config.TwoChannel = 1;
    f.sampleRate = kRate;
    f.downSampleFactor = 1;
    f.sequential = 1;
    f.system.assign(Averaging::ImpulseSamples, 0);
    f.reference.assign(Averaging::ImpulseSamples, 0);
    for (int i = 0; i <= 154350; ++i) {
        double v = 2.0 * normal(gen);
        if (i > kPeak + 400)
            v += 3000.0 * std::pow(10.0, -3.0 * (i - kPeak) / (0.6 * kRate)) * normal(gen);
        f.system[i] = static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
    }
    f.system[kPeak] = 25000;
    f.system[kPeak + 240] = 12000;
    for (int k = -3; k <= 3; ++k)
        f.reference[kPeak + k] = static_cast<std::int16_t>(30000 * std::exp(-k * k));
    return f;
}

void BM_AccumulateOneFile(benchmark::State& state)
{
    const Averaging::AveragingFile file = roomFile(1);
    Averaging::FileAverage average;
    for (auto _ : state) {
        const Averaging::AddResult r = average.add(file);
        benchmark::DoNotOptimize(r.added);
    }
}
BENCHMARK(BM_AccumulateOneFile)->Unit(benchmark::kMillisecond);

// The same from the file on disk, as Add File does it.
void BM_ReadAndAccumulateOneFile(benchmark::State& state)
{
    const Averaging::AveragingFile file = roomFile(1);
    MeasurementDocument doc;
    doc.FormConfig = file.config;
    doc.FormSampleFrequency = file.sampleRate;
    doc.FormDownSampleFactor = file.downSampleFactor;
    doc.SequentialTrue = file.sequential;
    std::copy_n(file.system.begin(), doc.SystemSamples.size(), doc.SystemSamples.begin());
    std::copy_n(file.reference.begin(), doc.ReferenceSamples.size(), doc.ReferenceSamples.begin());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("room.zyl"));
    if (!Zyl::WriteMeasurementFile(doc, path)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    Averaging::FileAverage average;
    for (auto _ : state) {
        Averaging::AveragingFile read;
        Averaging::ReadAveragingFile(path, read);
        const Averaging::AddResult r = average.add(read);
        benchmark::DoNotOptimize(r.added);
    }
}
BENCHMARK(BM_ReadAndAccumulateOneFile)->Unit(benchmark::kMillisecond);

// A measurement window without widgets: the document and the engine.
class DocumentWindow : public ZylTest::StubMeasurementWindow {
public:
    MeasurementDocument& document() override { return m_doc; }
    void LoadFromBuffers(const Zyl::NewMeasurementHandOver& h) override { Zyl::LoadFromBuffers(m_doc, h); }
    void FixFormInfo() override { Zyl::FixFormInfo(m_doc, QString()); }
    void RecalculateImpulse() override { Analysis::RecalculateImpulse(m_doc); }
    void RecalculateLinearFrequency() override { Analysis::RecalculateLinearFrequency(m_doc); }
    void RecalcLog() override { Analysis::RecalcLog(m_doc); }
    void RecalculateLF() override { Analysis::RecalculateLF(m_doc); }
    void RecalculateETC() override { Analysis::RecalculateETC(m_doc); }
    void RecalculateCSD() override { Analysis::RecalculateCSD(m_doc); }

private:
    MeasurementDocument m_doc;
};

void BM_DoneToViewsComputed(benchmark::State& state)
{
    Averaging::FileAverage average;
    average.add(roomFile(1));
    average.add(roomFile(2));
    std::unique_ptr<DocumentWindow> window;
    Acquisition::NewMeasurementWindows.create = [&]() -> MeasurementGraphWindow* {
        window = std::make_unique<DocumentWindow>();
        return window.get();
    };
    Acquisition::NewMeasurementWindows.setCaption = [](MeasurementGraphWindow*, const QString&) {};
    Acquisition::NewMeasurementWindows.show = [](MeasurementGraphWindow*) {};
    Acquisition::NewMeasurementWindows.discard = [](MeasurementGraphWindow*) {};
    for (auto _ : state) {
        Averaging::DoneResult done = average.done();
        const auto out = Averaging::CreateAveragedWindow(*done.measurement, QStringLiteral("/tmp"), {});
        if (!out.ok() || window->document().LogCurves[0].CurveCount == 0 ||
            window->document().ImpulseCurves[0].CurveCount == 0) {
            state.SkipWithError("the averaged window was not filled");
            break;
        }
        benchmark::DoNotOptimize(out.window);
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
    Acquisition::NewMeasurementWindows = {};
}
BENCHMARK(BM_DoneToViewsComputed)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
