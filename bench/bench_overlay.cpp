// Timings of the overlay, on one core:
//  - adding one measurement file: the file read as far as its sequential
//    flag and the six per-curve analyses, on a two-channel room impulse at
//    48 kHz with the default settings; target under 40 ms;
//  - from the completed recording of a long MLS overlay measurement to the
//    curve in the sets: the overlay variant of the extraction and the add
//    of the measured curve; target under 60 ms.
//
// Run by hand: bench_overlay [--benchmark_filter=...]

#include "acquisition/Extraction.h"
#include "acquisition/TestSignals.h"
#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"
#include "document/MeasurementFile.h"
#include "overlay/OverlayDocument.h"
#include "overlay/OverlayView.h"
#include "platform/velk/VirtualRoom.h"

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

void LongMlsRunToCurve(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = writeRoomFile(dir.path());
    Overlay::OverlayDocument base;
    Overlay::SetUpGraphics(base);
    Overlay::AddOverlayFile(base, path);
    Zyl::BuildTestSignals(48000, Zyl::MaximumLengthSequence);
    Velk::VirtualRoomSettings room;
    std::vector<float> mic(393217), ref(393217);
    Velk::RenderRoomRecording(room, 48000, Module1::LongSignalCopy.data(), Module1::LongSignal.data(), 393216,
                              ref.data(), mic.data(), 393216);
    Acquisition::ExtractionParameters p;
    p.variant = Acquisition::Variant::LongFullRange;
    p.sampleRate = 48000;
    p.overlayTwin = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<Overlay::OverlayDocument>(base);
        state.ResumeTiming();
        Acquisition::ExtractImpulses(mic.data(), ref.data(), p, Module1::MicImpulse.data(),
                                     Module1::ReferenceImpulse.data());
        const Overlay::AddOutcome outcome =
            Overlay::AddNewMeasuredCurve(*doc, Module1::MicImpulse, Module1::ReferenceImpulse);
        benchmark::DoNotOptimize(outcome);
    }
}
BENCHMARK(LongMlsRunToCurve)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
