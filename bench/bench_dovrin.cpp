// Timings of the signal-processing library on a stored impulse: 262145
// samples at 48 kHz, the peak 50 ms in, with the arguments the analyses
// pass. Target on one core: every call well under 20 ms, so a
// recalculation stays smooth on the user-interface thread.
//
// Run by hand: bench_dovrin [--benchmark_filter=...]

#include "platform/dovrin/Bands.h"
#include "platform/dovrin/Dovrin.h"
#include "platform/dovrin/Fft.h"

#include "FirstCall.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kLength = 262145;
constexpr int kRate = 48000;
constexpr int kPeak = 2400; // 50 ms
constexpr int kPre = 2304;  // 48 ms: 2 ms before the peak

// A room-like impulse: a direct sound, then a decaying noise tail (T = 0.5 s)
// and a little background noise, so no loop can skip zeros. Other seeds
// give other realisations of the same room.
std::vector<std::int16_t> roomImpulse(std::uint32_t seed)
{
    std::vector<std::int16_t> v(kLength, 0);
    auto noise = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return (static_cast<double>(seed >> 8) / 16777216.0) - 0.5;
    };
    for (int i = 0; i < kLength; ++i) {
        const double t = (i - kPeak) / double(kRate);
        double x = 4.0 * noise();
        if (t > 0.0)
            x += 8000.0 * std::exp(-6.91 * t / 0.5) * noise();
        v[i] = static_cast<std::int16_t>(std::nearbyint(x));
    }
    v[kPeak] = 30000;
    return v;
}

const std::vector<std::int16_t>& impulse()
{
    static const std::vector<std::int16_t> s = roomImpulse(12345u);
    return s;
}

// Another measurement of the same room: alternating the two defeats the
// library's reuse of the last data's band analysis, so the figure is that
// of a new measurement (or of edited samples).
const std::vector<std::int16_t>& otherImpulse()
{
    static const std::vector<std::int16_t> s = roomImpulse(54321u);
    return s;
}

const std::vector<std::int16_t>& reference()
{
    static const std::vector<std::int16_t> s = [] {
        std::vector<std::int16_t> v(kLength, 0);
        v[kPeak] = 30000;
        v[kPeak + 1] = -2000;
        return v;
    }();
    return s;
}

struct Work {
    std::vector<float> x = std::vector<float>(kLength, 0.0f);
    std::vector<float> y = std::vector<float>(kLength, 0.0f);
    std::vector<float> x2 = std::vector<float>(32769, 0.0f);
    std::vector<float> y2 = std::vector<float>(32769, 0.0f);
};

} // namespace

// -- responses, gates, phase, smoothing --

static void BM_GetDisplayGate(benchmark::State& state)
{
    Work w;
    for (auto _ : state) {
        Dovrin::GetDisplayGate(1, 10.0f, kRate, w.y.data(), 999, 2.0f);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_GetDisplayGate)->Unit(benchmark::kMillisecond);

static void BM_TimeDomainCompensation(benchmark::State& state)
{
    Work w;
    for (auto _ : state) {
        Dovrin::TimeDomainCompensation(impulse().data(), reference().data(), 32000, w.y.data(), 1000, 100.0f, kRate,
                                       0.002f);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_TimeDomainCompensation)->Unit(benchmark::kMillisecond);

// Linear view (order 11 to 13), CSD slice (order 11), low-frequency view
// at full rate (order 15, 100 ms gate).
static void BM_CalcLFResponse(benchmark::State& state)
{
    Work w;
    const int order = static_cast<int>(state.range(0));
    const float gate = order >= 15 ? 100.0f : 20.0f;
    for (auto _ : state) {
        Dovrin::CalcLFResponse(impulse().data(), w.x.data(), w.y.data(), 1000, gate, 1, kPre, kRate, 0, order, 0.0f, 0);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_CalcLFResponse)->Arg(11)->Arg(13)->Arg(15)->Arg(18)->Unit(benchmark::kMillisecond);

// Transfer-function export: 500 ms gate, order 16, 32768 rows.
static void BM_CalcBodeResponse(benchmark::State& state)
{
    Work w;
    for (auto _ : state) {
        Dovrin::CalcBodeResponse(impulse().data(), w.x.data(), w.y.data(), 32768, 500.0f, 4, kPre, kRate, 0, 16, 0.0f,
                                 0);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_CalcBodeResponse)->Unit(benchmark::kMillisecond);

static void BM_CalcRealImagFreq(benchmark::State& state)
{
    Work w;
    const int n = static_cast<int>(state.range(0));
    const int order = n > 1000 ? 16 : 11;
    const float gate = n > 1000 ? 500.0f : 10.0f;
    for (auto _ : state) {
        Dovrin::CalcRealImagFreq(impulse().data(), w.x.data(), w.y.data(), n, gate, 4, kPre, kRate, 0, order);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_CalcRealImagFreq)->Arg(1000)->Arg(32768)->Unit(benchmark::kMillisecond);

static void BM_Phase(benchmark::State& state)
{
    Work w;
    Dovrin::CalcRealImagFreq(reference().data(), w.x2.data(), w.y2.data(), 1000, 10.0f, 4, kPre, kRate, 0, 11);
    for (auto _ : state) {
        state.PauseTiming();
        Dovrin::CalcRealImagFreq(impulse().data(), w.x.data(), w.y.data(), 1000, 10.0f, 4, kPre, kRate, 0, 11);
        state.ResumeTiming();
        Dovrin::Phase(w.x.data(), w.y.data(), w.x2.data(), w.y2.data(), 1000, 10.0f, kRate, 11, 1);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_Phase)->Unit(benchmark::kMillisecond);

static void BM_BodePhase(benchmark::State& state)
{
    Work w;
    Dovrin::CalcRealImagFreq(reference().data(), w.x2.data(), w.y2.data(), 32768, 500.0f, 4, kPre, kRate, 0, 16);
    for (auto _ : state) {
        state.PauseTiming();
        Dovrin::CalcRealImagFreq(impulse().data(), w.x.data(), w.y.data(), 32768, 500.0f, 4, kPre, kRate, 0, 16);
        state.ResumeTiming();
        Dovrin::BodePhase(w.x.data(), w.y.data(), w.x2.data(), w.y2.data(), 32768, 500.0f, kRate, 16, 1);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_BodePhase)->Unit(benchmark::kMillisecond);

// Phase view: order 11 to 13 in full range (from the linear gate).
static void BM_MinimumPhase(benchmark::State& state)
{
    Work w;
    const int order = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Dovrin::MinimumPhase(impulse().data(), reference().data(), w.x.data(), w.y.data(), order, kRate, 1000, 4,
                             10.0f);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_MinimumPhase)->Arg(11)->Arg(13)->Unit(benchmark::kMillisecond);

static void BM_RemoveLowFrequency(benchmark::State& state)
{
    Work w;
    Dovrin::CalcLFResponse(impulse().data(), w.x.data(), w.y.data(), 1000, 20.0f, 1, kPre, kRate, 0, 11, 0.0f, 0);
    for (auto _ : state) {
        Dovrin::RemoveLowFrequency(w.x.data(), w.y.data(), 20.0f, 1000);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_RemoveLowFrequency)->Unit(benchmark::kMillisecond);

namespace {
// A microphone table as a calibration file gives it: 999 rows, 20 Hz to 20 kHz.
struct CalTable {
    std::vector<float> hz, db, deg;
    CalTable()
    {
        for (int i = 0; i < 999; ++i) {
            const double f = 20.0 * std::pow(1000.0, i / 998.0);
            hz.push_back(static_cast<float>(f));
            db.push_back(static_cast<float>(-3.0 * std::log10(1.0 + f / 15000.0)));
            deg.push_back(static_cast<float>(-20.0 * f / 20000.0));
        }
    }
};
} // namespace

static void BM_AmplitudeCalibration(benchmark::State& state)
{
    Work w;
    const CalTable cal;
    Dovrin::CalcLFResponse(impulse().data(), w.x.data(), w.y.data(), 1000, 20.0f, 1, kPre, kRate, 0, 11, 0.0f, 0);
    for (auto _ : state) {
        Dovrin::AmplitudeCalibration(w.x.data(), w.y.data(), 1000, cal.hz.data(), cal.db.data(), 999);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_AmplitudeCalibration)->Unit(benchmark::kMillisecond);

static void BM_PhaseCalibration(benchmark::State& state)
{
    Work w;
    const CalTable cal;
    Dovrin::MinimumPhase(impulse().data(), reference().data(), w.x.data(), w.y.data(), 11, kRate, 1000, 4, 10.0f);
    for (auto _ : state) {
        Dovrin::PhaseCalibration(w.x.data(), w.y.data(), 1000, cal.hz.data(), cal.deg.data(), 999, 10);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_PhaseCalibration)->Unit(benchmark::kMillisecond);

// Fractional-octave view: 1/3 octave, 20 ms gate, order 16 to 18.
static void BM_GetLogResponse(benchmark::State& state)
{
    Work w;
    const int order = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Dovrin::GetLogResponse(impulse().data(), 20.0f, 1, 1.0f / 3, kPre, 500, w.x.data(), w.y.data(), order, kRate);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_GetLogResponse)->Arg(16)->Arg(18)->Unit(benchmark::kMillisecond);

// Psycho-acoustic response: the finest resolution the panel offers (1/3
// octave) makes the longest low-frequency windows.
static void BM_GetPhsycologicalResponse(benchmark::State& state)
{
    Work w;
    for (auto _ : state) {
        Dovrin::GetPhsycologicalResponse(impulse().data(), 0.334f, 5.0f, 20.0f, -6.0f, kPeak, 500, w.x.data(),
                                         w.y.data(), kRate, 20000);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_GetPhsycologicalResponse)->Unit(benchmark::kMillisecond);

// Microphone calibration writer: about 840 kept points, 200 Hz width.
static void BM_SmoothCurve(benchmark::State& state)
{
    Work w;
    Dovrin::CalcLFResponse(impulse().data(), w.x.data(), w.y.data(), 1000, 5.0f, 1, kPre, kRate, 0, 11, 0.0f, 0);
    const std::vector<float> x(w.x.begin() + 22, w.x.begin() + 853);
    const std::vector<float> y0(w.y.begin() + 22, w.y.begin() + 853);
    std::vector<float> y = y0;
    for (auto _ : state) {
        y = y0;
        Dovrin::SmoothCurve(x.data(), y.data(), static_cast<int>(x.size()), 200.0f);
        benchmark::DoNotOptimize(y.data());
    }
}
BENCHMARK(BM_SmoothCurve)->Unit(benchmark::kMillisecond);

static void BM_RemoveGroupDelaySmallPhase(benchmark::State& state)
{
    Work w;
    Dovrin::MinimumPhase(impulse().data(), reference().data(), w.x.data(), w.y.data(), 11, kRate, 1000, 4, 10.0f);
    const std::vector<float> x(w.x.begin() + 22, w.x.begin() + 853);
    const std::vector<float> p0(w.y.begin() + 22, w.y.begin() + 853);
    std::vector<float> p = p0;
    for (auto _ : state) {
        p = p0;
        Dovrin::RemoveGroupDelaySmallPhase(x.data(), p.data(), static_cast<int>(x.size()));
        benchmark::DoNotOptimize(p.data());
    }
}
BENCHMARK(BM_RemoveGroupDelaySmallPhase)->Unit(benchmark::kMillisecond);

// -- energy-time curves, bands, reverberation --

using EtcFn = void (*)(const std::int16_t*, float*, float*, std::int32_t, std::int32_t, std::int32_t);

// The energy-time view's calls: 1000 points, the full rate, the 48 ms count.
template <EtcFn fn>
static void BM_Etc(benchmark::State& state)
{
    Work w;
    for (auto _ : state) {
        fn(impulse().data(), w.x.data(), w.y.data(), 1000, kRate, kPre);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_Etc<Dovrin::GetFullRangeETC>)->Name("BM_GetFullRangeETC")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Etc<Dovrin::GetETCOne>)->Name("BM_GetETCOne")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Etc<Dovrin::GetETCTwo>)->Name("BM_GetETCTwo")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Etc<Dovrin::GetETCFive>)->Name("BM_GetETCFive")->Unit(benchmark::kMillisecond);

// A low-frequency window: decimated by 64 (750 Hz), the full-rate count.
static void BM_GetDownSampledETC(benchmark::State& state)
{
    Work w;
    std::vector<std::int16_t> low(kLength, 0);
    for (int i = 0; i < 4096; ++i)
        low[static_cast<std::size_t>(i)] = impulse()[static_cast<std::size_t>(kPeak - 38 + 64 * (i % 1000))];
    for (auto _ : state) {
        Dovrin::GetDownSampledETC(low.data(), w.x.data(), w.y.data(), 1000, kRate / 64, kPre);
        benchmark::DoNotOptimize(w.y.data());
    }
}
BENCHMARK(BM_GetDownSampledETC)->Unit(benchmark::kMillisecond);

// The reverberation view: 31 bands, 50 to 200 ms, RT/60; clarity at 80 ms,
// definition at 50 ms. Targets on one core for a new measurement: RT under
// 50 ms, clarity and definition under 20 ms each.
enum class RoomCall { Reverberation, Clarity, Definition };

static void roomCall(RoomCall call, const std::vector<std::int16_t>& s, Work& w)
{
    switch (call) {
    case RoomCall::Reverberation:
        Dovrin::ReverberationTime(s.data(), w.x.data(), w.y.data(), kRate, kPre, 50, 200, 31, 16, 60.0f);
        break;
    case RoomCall::Clarity:
        Dovrin::RTClarity(s.data(), w.x.data(), w.y.data(), kRate, kPre, 31, 16, 80);
        break;
    case RoomCall::Definition:
        Dovrin::RTDefinition(s.data(), w.x.data(), w.y.data(), kRate, kPre, 31, 16, 50);
        break;
    }
    benchmark::DoNotOptimize(w.y.data());
}

// Every call on other data than the last one.
template <RoomCall call>
static void BM_Room(benchmark::State& state)
{
    Work w;
    bool other = false;
    for (auto _ : state) {
        roomCall(call, other ? otherImpulse() : impulse(), w);
        other = !other;
    }
}
BENCHMARK(BM_Room<RoomCall::Reverberation>)->Name("BM_ReverberationTime")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Room<RoomCall::Clarity>)->Name("BM_RTClarity")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Room<RoomCall::Definition>)->Name("BM_RTDefinition")->Unit(benchmark::kMillisecond);

// The view switched between modes, or a new time or range, on the same
// measurement: the band analysis of the first call is reused.
template <RoomCall call>
static void BM_RoomAgain(benchmark::State& state)
{
    Work w;
    roomCall(RoomCall::Reverberation, impulse(), w);
    for (auto _ : state)
        roomCall(call, impulse(), w);
}
BENCHMARK(BM_RoomAgain<RoomCall::Reverberation>)->Name("BM_ReverberationTime_SameData")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomAgain<RoomCall::Clarity>)->Name("BM_RTClarity_SameData")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomAgain<RoomCall::Definition>)->Name("BM_RTDefinition_SameData")->Unit(benchmark::kMillisecond);

// The reverberation view's four analyses of one new measurement: RT60 over
// 50 to 200 ms, C50, C80 and D50 (the band decays are made by the first and
// reused by the others).
static void roomAnalyses(const std::vector<std::int16_t>& s, Work& w)
{
    roomCall(RoomCall::Reverberation, s, w);
    Dovrin::RTClarity(s.data(), w.x.data(), w.y.data(), kRate, kPre, 31, 16, 50);
    Dovrin::RTClarity(s.data(), w.x.data(), w.y.data(), kRate, kPre, 31, 16, 80);
    Dovrin::RTDefinition(s.data(), w.x.data(), w.y.data(), kRate, kPre, 31, 16, 50);
    benchmark::DoNotOptimize(w.y.data());
}

// The unit the band analyses are measured in: one real transform of 2^18
// points, as FFTW runs it for the library.
static void BM_Fft2e18(benchmark::State& state)
{
    Dovrin::fftw::RealFft fft(1 << 18);
    std::fill(fft.time(), fft.time() + fft.size(), 1.0);
    fft.forward();
    for (auto _ : state) {
        fft.forward();
        benchmark::DoNotOptimize(fft.spectrum());
    }
}
BENCHMARK(BM_Fft2e18)->Unit(benchmark::kMillisecond);

// The first call of a process (transform plans, first-touch memory)
// against the steady cost of a new measurement afterwards, per valid
// length of the data. Targets: the steady cost at most 4 transforms of
// 2^18 points (the counter fft_units), the first call at most 3 times the
// steady one in processor time at every length (ratio_to_steady_cpu, both
// timed in the first call's process). Each first call runs in a fresh
// process (this program started again with --first-call <length>), so no
// earlier benchmark has warmed it.
constexpr int kLengths[] = {20000, 23350, 32768, 65536, 100000, 154350, 200000, 262145};

// The room cut to `length` valid samples (zeros after, the last one kept
// nonzero), another realisation for `other`.
static std::vector<std::int16_t> roomOfLength(int length, bool other)
{
    std::vector<std::int16_t> s = other ? otherImpulse() : impulse();
    std::fill(s.begin() + length, s.end(), std::int16_t{0});
    s[static_cast<std::size_t>(length - 1)] = 3;
    return s;
}

// The first call, then the steady ones in the same process, each on other
// data than the last.
static void firstCall(int length, bool afterWarmUp)
{
    const std::vector<std::int16_t> a = roomOfLength(length, false), b = roomOfLength(length, true);
    Work w;
    PrintFirstCallTimes(
        afterWarmUp, [] { Dovrin::WarmUp(kRate); }, [&] { roomAnalyses(a, w); },
        [&](int i) { roomAnalyses(i % 2 == 0 ? b : a, w); });
}

static void BM_RoomAnalyses_FirstCall(benchmark::State& state)
{
    RunFirstCallInFreshProcess(state, std::to_string(state.range(0)));
}

// The program warms up at start-up (Dovrin::WarmUp on a thread of its own):
// the first call once that has finished. Not a cold first call.
static void BM_RoomAnalyses_FirstCallAfterWarmUp(benchmark::State& state)
{
    RunFirstCallInFreshProcess(state, std::to_string(state.range(0)), true);
}

// Steady: warmed by one call, then each call on other data than the last.
// Each iteration also times one transform of 2^18 points, so fft_units (the
// four analyses' time in those transforms) holds however busy the machine;
// the time is the thread's processor time.
static void BM_RoomAnalyses_Steady(benchmark::State& state)
{
    const int length = static_cast<int>(state.range(0));
    const std::vector<std::int16_t> a = roomOfLength(length, false), b = roomOfLength(length, true);
    Work w;
    roomAnalyses(b, w);
    Dovrin::fftw::RealFft fft(1 << 18);
    std::fill(fft.time(), fft.time() + fft.size(), 1.0);
    fft.forward();
    // Processor time of this thread, not wall time: on a busy machine a
    // preempted call would count the other programs' time too.
    auto cpuS = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + t.tv_nsec / 1e9;
    };
    double roomS = 0.0, fftS = 0.0;
    bool other = false;
    for (auto _ : state) {
        const double t0 = cpuS();
        fft.forward();
        benchmark::DoNotOptimize(fft.spectrum());
        const double t1 = cpuS();
        roomAnalyses(other ? b : a, w);
        const double t2 = cpuS();
        other = !other;
        roomS += t2 - t1;
        fftS += t1 - t0;
        state.SetIterationTime(t2 - t1);
    }
    state.counters["fft_units"] = fftS > 0.0 ? roomS / fftS : 0.0;
}

static void lengths(benchmark::internal::Benchmark* b)
{
    for (const int length : kLengths)
        b->Arg(length);
}
BENCHMARK(BM_RoomAnalyses_FirstCall)->Apply(lengths)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomAnalyses_FirstCallAfterWarmUp)
    ->Apply(lengths)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RoomAnalyses_Steady)->Apply(lengths)->UseManualTime()->Unit(benchmark::kMillisecond);

// The program at rest: the workbench started offscreen on the virtual
// room (ZYL_AUDIO=virtual, a configuration folder of its own), its
// resident memory read 8 s after the start (counter rss_mib). Target: at
// most 80 MiB. The program is the build's src/app/zyl next to bench/.
static void BM_ProgramAtRest(benchmark::State& state)
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        state.SkipWithError("this program's path is unknown");
        return;
    }
    std::string program(self);
    program = program.substr(0, program.rfind('/')) + "/../src/app/zyl";
    if (const char* given = std::getenv("ZYL_PROGRAM"))
        program = given;
    double mib = 0.0;
    for (auto _ : state) {
        char config[] = "/tmp/zyl-at-rest-XXXXXX";
        if (!mkdtemp(config)) {
            state.SkipWithError("no temporary folder");
            return;
        }
        const pid_t child = fork();
        if (child == 0) {
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
            setenv("ZYL_AUDIO", "virtual", 1);
            setenv("XDG_CONFIG_HOME", config, 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::seconds(8));
        double kib = -1.0;
        if (FILE* status = std::fopen(("/proc/" + std::to_string(child) + "/status").c_str(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, status))
                if (std::sscanf(line, "VmRSS: %lf", &kib) == 1)
                    break;
            std::fclose(status);
        }
        kill(child, SIGTERM);
        int code = 0;
        waitpid(child, &code, 0);
        std::filesystem::remove_all(config);
        if (kib < 0.0) {
            state.SkipWithError(("the program did not run: " + program).c_str());
            return;
        }
        mib += kib / 1024.0;
        state.SetIterationTime(8.0);
    }
    state.counters["rss_mib"] = benchmark::Counter(mib, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ProgramAtRest)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv)
{
    if (argc >= 3 && argc <= 4 && std::strcmp(argv[1], "--first-call") == 0) {
        const int length = std::atoi(argv[2]);
        if (length < 1 || length > kLength)
            return 1;
        firstCall(length, AfterWarmUpAsked(argc, argv));
        return 0;
    }
    return RunBenchmarks(argc, argv);
}
