// Test-CD and sequential processing: a 48 kHz test-CD recording to its
// aligned impulse, the pilot estimate of a 5 s recording, and each
// sequential one-shot from its recording to the composed information
// lines. Targets: under 10 ms (test CD, pilot) and 5 ms (one-shots) on one
// core.

#include "acquisition/AcquisitionState.h"
#include "acquisition/CdCalibration.h"
#include "acquisition/SequentialTakes.h"
#include "acquisition/TestCdAnalysis.h"
#include "acquisition/TestSignals.h"
#include "document/MeasurementDocument.h"
#include "document/MeasurementFile.h"
#include "document/Module1State.h"
#include "platform/velk/VirtualCdPlayer.h"
#include "platform/velk/VirtualRoom.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// The same settings for every recording here, so each timing runs on repeatable input: an anechoic
// room, no noise on either channel and a fixed latency of 700 frames.
Velk::VirtualRoomSettings quietRoom()
{
    Velk::VirtualRoomSettings s;
    s.room = Velk::VirtualRoomSettings::Room::Anechoic;
    s.referenceNoiseRms = 0.0;
    s.microphoneNoiseRms = 0.0;
    s.latencyFrames = 700;
    s.bandLimited = false;
    return s;
}

// The player's clock is set 300 ppm off before the track is cued, so the recordings run off the
// nominal rate. Settings and cue go through calls that take no handle, so each recording is cued
// and rendered in turn. Only the microphone channel is returned.
std::vector<float> cdRecording(Velk::TestCdTrack track, Velk::TestCdRoute route, int rate, int frames)
{
    Velk::VirtualCdPlayerSettings player;
    player.clockOffsetPpm = 300.0;
    Velk::SetVirtualCdPlayerSettings(player);
    std::vector<float> left(static_cast<std::size_t>(frames)), mic(static_cast<std::size_t>(frames));
    Velk::Status status = Velk::Status::ok();
    Velk::CueTestCd(track, route);
    Velk::RenderCuedTestCd(quietRoom(), rate, left.data(), mic.data(), frames, status);
    return mic;
}

void TestCdRecordingToImpulse48k(benchmark::State& state)
{
    const int rate = 48000;
    // Setup order matters: the 5 s pilot gives the frequency estimate, and the calibration from a
    // direct sweep needs that estimate. Only the processing of the room take is timed.
    const std::vector<float> pilot = cdRecording(Velk::TestCdTrack::Pilot, Velk::TestCdRoute::Direct, rate, 5 * rate);
    const float f = Acquisition::EstimatePilotFrequency(pilot.data(), 5 * rate, rate);
    const std::vector<float> track = cdRecording(Velk::TestCdTrack::Sweep, Velk::TestCdRoute::Direct, rate, 49152);
    const Acquisition::CdCalibration calibration = Acquisition::BuildCdReference(track.data(), 49152, f, rate);
    const std::vector<float> take = cdRecording(Velk::TestCdTrack::Sweep, Velk::TestCdRoute::Room, rate, 49152);
    // Output buffers for the system and reference impulses, rewritten by every iteration.
    std::vector<std::int16_t> sys(262145), ref(262145);
    Acquisition::TestCdParameters p;
    p.sampleRate = rate;
    for (auto _ : state) {
        auto r = Acquisition::ProcessTestCdRecording(take.data(), 49152, p, calibration, true, sys.data(), ref.data());
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(sys.data());
    }
}
BENCHMARK(TestCdRecordingToImpulse48k)->Unit(benchmark::kMillisecond);

void PilotEstimate48k(benchmark::State& state)
{
    const int rate = 48000;
    const std::vector<float> pilot = cdRecording(Velk::TestCdTrack::Pilot, Velk::TestCdRoute::Direct, rate, 5 * rate);
    // 5 s at 48 kHz: 240000 frames per estimate.
    for (auto _ : state)
        benchmark::DoNotOptimize(Acquisition::EstimatePilotFrequency(pilot.data(), 5 * rate, rate));
}
BENCHMARK(PilotEstimate48k)->Unit(benchmark::kMillisecond);

// One sequential take from a recording of the virtual room to FixFormInfo.
void SequentialOneShot(benchmark::State& state)
{
    // Argument 1 selects the low-frequency take: 98304 frames of the low signal, with a decimation
    // factor of 64. Argument 0 selects 49152 frames at the full rate.
    const bool low = state.range(0) != 0;
    const int rate = 48000;
    // Fills the Module1 test signals that the rendering below reads, so it must come first.
    Zyl::BuildTestSignals(rate, Zyl::MaximumLengthSequence);
    const int frames = low ? 98304 : 49152;
    // 393217 frames, room for either frame count.
    std::vector<float> ref(393217), mic(393217);
    Velk::RenderRoomRecording(
        quietRoom(), rate, low ? Module1::ShortLowSignalCopy.data() : Module1::ShortSignalCopy.data(),
        low ? Module1::ShortLowSignal.data() : Module1::ShortSignal.data(), frames, ref.data(), mic.data(), frames);
    MeasurementDocument doc;
    // The factor must match the chosen take, 64 for the low signal.
    doc.FormDownSampleFactor = low ? 64 : 1;
    doc.FormConfig.TwoChannel = 1;
    Acquisition::SequentialTake t;
    t.microphone = mic.data();
    t.reference = ref.data();
    t.frames = frames;
    t.sampleRate = rate;
    // One document serves every iteration: each take rewrites it, and FixFormInfo then composes
    // its information lines. Both calls are inside the timing.
    for (auto _ : state) {
        const auto out =
            low ? Acquisition::SequentialLowFrequencyTake(doc, t) : Acquisition::SequentialFullRangeTake(doc, t);
        Zyl::FixFormInfo(doc, QString());
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(SequentialOneShot)->Arg(0)->Arg(1)->ArgNames({"lowFrequency"})->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
