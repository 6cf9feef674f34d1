// Timing of adding one measurement file to an overlay: the file read as far
// as its sequential flag and the six per-curve analyses, on a two-channel
// room impulse at 48 kHz with the default settings. Target on one core:
// under 40 ms an add.
//
// Run by hand: bench_overlay [--benchmark_filter=...]

#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"
#include "document/MeasurementFile.h"
#include "overlay/OverlayDocument.h"
#include "overlay/OverlayView.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace {

// A room: direct sound 50 ms in, a reflection, a diffuse tail of 0.6 s and
// background noise over the stored samples.
QString writeRoomFile(const QString& dir)
{
    auto doc = std::make_unique<MeasurementDocument>();
    Module1::SetDefaultConfiguration(doc->FormConfig);
    doc->FormConfig.TwoChannel = 1;
    std::mt19937 gen(7);
    std::normal_distribution<double> normal(0.0, 1.0);
    for (int i = 0; i < 154350; ++i) {
        const double t = (i - 2400) / 48000.0;
        double v = normal(gen);
        if (i >= 2400 + 384)
            v += 2000.0 * std::pow(10.0, -3.0 * t / 0.6) * normal(gen);
        doc->SystemSamples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
    }
    doc->SystemSamples[2400] = 30000;
    doc->SystemSamples[2640] = 15000;
    doc->ReferenceSamples[2400] = 30000;
    doc->FormSampleFrequency = 48000;
    doc->FormDownSampleFactor = 1;
    const QString path = QDir(dir).filePath(QStringLiteral("room.zyl"));
    Zyl::WriteMeasurementFile(*doc, path);
    return path;
}

void AddOneFile(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeRoomFile(dir.path());
    Overlay::OverlayDocument base;
    Overlay::SetUpGraphics(base);
    Overlay::AddOverlayFile(base, path); // the settings come from a first file
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Overlay::OverlayDocument>(base);
        state.ResumeTiming();
        const Overlay::AddOutcome outcome = Overlay::AddOverlayFile(*doc, path);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(AddOneFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
