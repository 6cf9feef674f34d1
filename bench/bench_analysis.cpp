// Timings of a whole measurement's analyses: a two-channel room impulse of
// 262145 samples at 48 kHz handed over as a new measurement, then the
// recalculations the hand-over runs, in its order, and the reverberation
// view. Target on one core: all of them together under 150 ms.
//
// Run by hand: bench_analysis [--benchmark_filter=...]

#include "analysis/Recalculate.h"
#include "document/MeasurementConfig.h"
#include "document/MeasurementDocument.h"
#include "document/MeasurementFile.h"
#include "platform/dovrin/Dovrin.h"

#include "FirstCall.h"
#include "HandOverRecalculations.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 48000;
constexpr int kPeak = 2400; // 50 ms: where the acquisition puts the impulse

std::int16_t toSample(double v)
{
    return static_cast<std::int16_t>(std::clamp(std::nearbyint(v), -32768.0, 32767.0));
}

// A room: the direct sound, a reflection 6 dB down 5 ms later, a diffuse
// tail falling 60 dB in 0.6 s from 8 ms on, and background noise to the
// last stored sample, so no analysis can stop early at trailing zeros.
std::vector<std::int16_t> roomImpulse(unsigned seed)
{
    std::mt19937 gen(seed);
    std::normal_distribution<double> normal(0.0, 1.0);
    std::vector<std::int16_t> out(MeasurementDocument::SampleCount, 0);
    const int diffuseStart = kPeak + 8 * kRate / 1000;
    for (int i = 0; i < MeasurementDocument::SampleCount; ++i) {
        double v = 2.0 * normal(gen);
        if (i >= diffuseStart)
            v += 3000.0 * std::pow(10.0, -3.0 * (i - kPeak) / (0.6 * kRate)) * normal(gen);
        out[static_cast<std::size_t>(i)] = toSample(v);
    }
    out[kPeak] = toSample(out[kPeak] + 30000.0);
    out[kPeak + 5 * kRate / 1000] = toSample(out[kPeak + 5 * kRate / 1000] + 15000.0);
    return out;
}

// A window filled the way a new two-channel measurement fills it; with a
// length, the room ends after `length` samples (zeros after, the last one
// kept nonzero), as a shorter measurement or one read from a file does.
std::unique_ptr<MeasurementDocument> newMeasurement(unsigned seed, int length = MeasurementDocument::SampleCount)
{
    std::vector<std::int16_t> mic = roomImpulse(seed);
    if (length < MeasurementDocument::SampleCount) {
        std::fill(mic.begin() + length, mic.end(), std::int16_t{0});
        mic[static_cast<std::size_t>(length - 1)] = 3;
    }
    std::vector<std::int16_t> ref(MeasurementDocument::SampleCount, 0);
    ref[kPeak] = 30000;
    MeasurementConfig c;
    Module1::SetDefaultConfiguration(c);
    c.TwoChannel = 1;
    return Zyl::NewMeasurementDocument(mic, ref, c, kRate);
}

// Two measurements of the same room, handed out in turn across every
// benchmark and repetition, so that no figure profits from a library cache
// of the previous call's data.
const std::unique_ptr<MeasurementDocument>* measurements()
{
    static const std::unique_ptr<MeasurementDocument> docs[2] = {newMeasurement(1u), newMeasurement(2u)};
    return docs;
}

MeasurementDocument& nextMeasurement()
{
    static unsigned turn = 0;
    return *measurements()[turn++ & 1u];
}

// Curves in each view after a whole run, so a figure is never that of an
// analysis that quietly did nothing.
bool everyViewFilled(const MeasurementDocument& doc)
{
    const int counts[] = {doc.ImpulseCurves[0].CurveCount, doc.PhaseCurves[0].CurveCount,
                          doc.CSDCurves[0].CurveCount,     doc.ETCCurves[0].CurveCount,
                          doc.LogCurves[0].CurveCount,     doc.LinearCurves[0].CurveCount,
                          doc.LFCurves[0].CurveCount,      doc.RTCurves[0].CurveCount};
    return std::all_of(std::begin(counts), std::end(counts), [](int n) { return n > 0; });
}

} // namespace

// -- the whole measurement --

static void BM_HandOverRecalculations(benchmark::State& state)
{
    measurements(); // made before the timing starts
    for (auto _ : state)
        HandOverRecalculations(nextMeasurement());
}
BENCHMARK(BM_HandOverRecalculations)->Unit(benchmark::kMillisecond);

// The target figure: the hand-over's recalculations and the reverberation view.
static void wholeMeasurement(MeasurementDocument& doc)
{
    HandOverRecalculations(doc);
    Analysis::RecalculateRT(doc);
}

static void BM_WholeMeasurement(benchmark::State& state)
{
    measurements(); // made before the timing starts
    const MeasurementDocument* last = nullptr;
    for (auto _ : state) {
        MeasurementDocument& doc = nextMeasurement();
        wholeMeasurement(doc);
        last = &doc;
    }
    // The document this run analysed last: a run of one iteration may not
    // have touched the other one.
    if (last && !everyViewFilled(*last))
        state.SkipWithError("a view has no curves");
}
BENCHMARK(BM_WholeMeasurement)->Unit(benchmark::kMillisecond);

// -- one recalculation at a time, to see where the time goes --
//
// Each steady figure (warmed, every call on other data than the last) sits
// next to the first call of a process: BM_<name>_FirstCall runs this program
// again with --first-call <name> per iteration, so nothing else has warmed
// it (transform plans, tables, first-touch memory). Target: the first call
// within three times the steady one. BM_<name>_FirstCallAfterWarmUp is the
// first call once the program's start-up warm-up has finished (see
// FirstCall.h): what a user meets, not a cold first call.

namespace {

void impulseView(MeasurementDocument& doc)
{
    Analysis::RecalculateImpulse(doc);
}

struct Recalculation {
    const char* name;
    void (*fn)(MeasurementDocument&);
};

// Each on the interface thread's work set, as the windows run them.
template <void (*Recalculate)(MeasurementDocument&, Analysis::WorkArrays&)>
void onInterfaceWork(MeasurementDocument& doc)
{
    Recalculate(doc, Analysis::InterfaceWork());
}

constexpr Recalculation kRecalculations[] = {
    {"RecalculateImpulse", impulseView},
    {"RecalculatePhase", onInterfaceWork<Analysis::RecalculatePhase>},
    {"RecalculateCSD", onInterfaceWork<Analysis::RecalculateCSD>},
    {"RecalculateETC", onInterfaceWork<Analysis::RecalculateETC>},
    {"RecalcLog", onInterfaceWork<Analysis::RecalcLog>},
    {"RecalculateLinearFrequency", onInterfaceWork<Analysis::RecalculateLinearFrequency>},
    {"RecalculateLF", onInterfaceWork<Analysis::RecalculateLF>},
    {"RecalculateRT", onInterfaceWork<Analysis::RecalculateRT>},
    {"WholeMeasurement", wholeMeasurement},
};

const Recalculation* recalculationNamed(const char* name)
{
    for (const Recalculation& r : kRecalculations)
        if (std::strcmp(r.name, name) == 0)
            return &r;
    return nullptr;
}

void registerRecalculations()
{
    for (const Recalculation& r : kRecalculations) {
        const std::string name = r.name;
        if (name != "WholeMeasurement") // its steady figure is above
            benchmark::RegisterBenchmark(("BM_" + name).c_str(), [fn = r.fn](benchmark::State& state) {
                measurements(); // made before the timing starts
                for (auto _ : state)
                    fn(nextMeasurement());
            })->Unit(benchmark::kMillisecond);
        for (const bool warm : {false, true})
            benchmark::RegisterBenchmark(
                ("BM_" + name + (warm ? "_FirstCallAfterWarmUp" : "_FirstCall")).c_str(),
                [name, warm](benchmark::State& state) { RunFirstCallInFreshProcess(state, name, warm); })
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
    }
}

// -- a whole measurement by valid length --
//
// The lengths of measurements (the long and short MLS through the virtual
// room, a file's 154350) and others: the analyses' transform sizes do not
// follow the length, so one warm-up serves every length. Target after the
// warm-up: the first call within 1.5 times the steady one at every length.
// BM_WholeMeasurement_FirstCall.../<length> runs this program with
// --first-call WholeMeasurement <length>.

constexpr int kLengths[] = {20000, 23350, 32768, 65536, 100000, 154350, 200000, 262145};

void registerLengths()
{
    for (const int length : kLengths) {
        const std::string suffix = "/" + std::to_string(length);
        benchmark::RegisterBenchmark(("BM_WholeMeasurement_Steady" + suffix).c_str(), [length](
                                                                                          benchmark::State& state) {
            const std::unique_ptr<MeasurementDocument> docs[2] = {newMeasurement(1u, length),
                                                                  newMeasurement(2u, length)};
            wholeMeasurement(*docs[1]);
            unsigned turn = 0;
            for (auto _ : state)
                wholeMeasurement(*docs[turn++ & 1u]);
        })->Unit(benchmark::kMillisecond);
        for (const bool warm : {false, true})
            benchmark::RegisterBenchmark(
                ("BM_WholeMeasurement" + std::string(warm ? "_FirstCallAfterWarmUp" : "_FirstCall") + suffix).c_str(),
                [length, warm](benchmark::State& state) {
                    RunFirstCallInFreshProcess(state, "WholeMeasurement " + std::to_string(length), warm);
                })
                ->UseManualTime()
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    // --first-call <name> [<length>] [--after-warm-up]
    if (argc >= 3 && argc <= 5 && std::strcmp(argv[1], "--first-call") == 0) {
        const Recalculation* r = recalculationNamed(argv[2]);
        if (!r)
            return 1;
        const bool afterWarmUp = AfterWarmUpAsked(argc, argv);
        const int lengthArgs = argc - 3 - (afterWarmUp ? 1 : 0);
        const int length = lengthArgs == 1 ? std::atoi(argv[3]) : MeasurementDocument::SampleCount;
        if (length < 1 || length > MeasurementDocument::SampleCount)
            return 1;
        // Made before the timing starts.
        const std::unique_ptr<MeasurementDocument> doc = newMeasurement(1u, length);
        PrintFirstCallTimes(
            afterWarmUp, [] { Dovrin::WarmUp(kRate); }, [&] { r->fn(*doc); });
        return 0;
    }
    registerRecalculations();
    registerLengths();
    return RunBenchmarks(argc, argv);
}
