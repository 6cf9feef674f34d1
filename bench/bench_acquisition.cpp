// The two long deconvolutions of an acquisition: the order-18 fast
// Hadamard transform with its permutations, and the 2^18-point sweep
// deconvolution. Each runs on one core.

#include "acquisition/Extraction.h"
#include "acquisition/TestSignals.h"
#include "analysis/Recalculate.h"
#include "document/HandOver.h"
#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"
#include "document/MeasurementFile.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/velk/VirtualRoom.h"
#include "platform/velk/TestSignal.h"

#include "HandOverRecalculations.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

std::vector<std::int16_t> order18Bits()
{
    std::vector<std::int16_t> s(524289, 0);
    for (int i = 1; i <= 18; ++i)
        s[i] = 1;
    for (int d = 1; d <= 262143; ++d)
        s[d + 18] = s[d + 11] ^ s[d];
    return s;
}

void HadamardOrder18(benchmark::State& state)
{
    const auto bits = order18Bits();
    std::vector<std::int16_t> recording(262145);
    for (int j = 0; j < 262143; ++j)
        recording[j] = static_cast<std::int16_t>(bits[1 + j] ? -15000 : 15000);
    std::vector<std::int16_t> data(recording.size());
    for (auto _ : state) {
        state.PauseTiming();
        data = recording;
        state.ResumeTiming();
        Dovrin::FastHadamardTransform(data.data(), bits.data(), 18);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(HadamardOrder18)->Unit(benchmark::kMillisecond);

struct Sweep {
    std::vector<std::int16_t> twoPeriods;
    std::vector<std::int16_t> recording;
};

Sweep longSweep()
{
    const int p = 262144;
    std::vector<float> table(16385, 0.0f);
    for (int i = 1; i <= 16384; ++i)
        table[i] = static_cast<float>(-5.0 * std::log10(static_cast<double>(i)));
    std::vector<std::int16_t> s(p);
    Velk::BuildTestSignal(table.data(), 16384, s.data(), p, 15000, 48000, 20.0f, 23995.2f);
    Sweep w;
    w.twoPeriods = s;
    w.twoPeriods.insert(w.twoPeriods.end(), s.begin(), s.end());
    w.recording = s;
    return w;
}

// The second channel of a measurement, with the same reference: the
// reference's inverse is already known.
void SweepDeconvolutionOrder18(benchmark::State& state)
{
    const Sweep w = longSweep();
    std::vector<std::int16_t> data;
    for (auto _ : state) {
        state.PauseTiming();
        data = w.recording;
        state.ResumeTiming();
        Dovrin::FastTDSTransform(data.data(), w.twoPeriods.data() + 131072, 18);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(SweepDeconvolutionOrder18)->Unit(benchmark::kMillisecond);

// The first channel: the reference changes each time, so its transform and
// inverse are computed in every call.
void SweepDeconvolutionOrder18NewReference(benchmark::State& state)
{
    const Sweep w = longSweep();
    std::vector<std::int16_t> data;
    int shift = 0;
    for (auto _ : state) {
        state.PauseTiming();
        data = w.recording;
        shift = (shift + 1) % 1000;
        state.ResumeTiming();
        Dovrin::FastTDSTransform(data.data(), w.twoPeriods.data() + 131072 + shift, 18);
        benchmark::DoNotOptimize(data.data());
    }
}
BENCHMARK(SweepDeconvolutionOrder18NewReference)->Unit(benchmark::kMillisecond);

} // namespace

// From the completed recording of a long MLS measurement to the new
// window's views: the extraction, the hand-over into a document and the
// recalculations the hand-over makes (no widgets), in the room's default
// synthetic setting.
void LongMlsRecordingToViews(benchmark::State& state)
{
    Module1::SetDefaultConfiguration();
    Zyl::BuildTestSignals(48000, Zyl::MaximumLengthSequence);
    Velk::VirtualRoomSettings room;
    std::vector<float> mic(393217), ref(393217);
    Velk::RenderRoomRecording(room, 48000, Module1::LongSignalCopy.data(), Module1::LongSignal.data(), 393216,
                              ref.data(), mic.data(), 393216);
    Acquisition::ExtractionParameters p;
    p.variant = Acquisition::Variant::LongFullRange;
    p.sampleRate = 48000;
    for (auto _ : state) {
        const auto r = Acquisition::ExtractImpulses(mic.data(), ref.data(), p, Module1::MicImpulse.data(),
                                                    Module1::ReferenceImpulse.data());
        MeasurementDocument doc;
        Zyl::NewMeasurementHandOver h;
        h.MicImpulse = Module1::MicImpulse;
        h.ReferenceImpulse = Module1::ReferenceImpulse;
        h.SampleDelay = r.sampleDelay;
        h.SampleFrequency = 48000;
        Zyl::LoadFromBuffers(doc, h);
        doc.SetSampleFrequency(48000);
        doc.SetDownSampleFactor(1);
        doc.SetMLSLength(262144);
        HandOverRecalculations(doc);
        benchmark::DoNotOptimize(doc.LFCurves[1].Level[0]);
    }
}
BENCHMARK(LongMlsRecordingToViews)->Unit(benchmark::kMillisecond);

// The virtual room's longest recording: a long measurement's 393216
// frames through a synthetic room with a 3 s tail, both inputs.
void VirtualRoomLongRecording(benchmark::State& state)
{
    Module1::SetDefaultConfiguration();
    Zyl::BuildTestSignals(44100, Zyl::MaximumLengthSequence);
    Velk::VirtualRoomSettings room;
    room.room = Velk::VirtualRoomSettings::Room::Synthetic;
    room.rt60Seconds = 3.0;
    std::vector<float> mic(393216), ref(393216);
    for (auto _ : state) {
        Velk::RenderRoomRecording(room, 44100, Module1::LongSignalCopy.data(), Module1::LongSignal.data(), 393216,
                                  ref.data(), mic.data(), 393216);
        benchmark::DoNotOptimize(mic.data());
    }
}
BENCHMARK(VirtualRoomLongRecording)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
