#pragma once
// First calls of a process: a benchmark program re-runs itself with
// `--first-call [name]`, the child times one call before anything else has
// warmed the process (transform plans, tables, first-touch memory) and
// prints the milliseconds, wall and processor (all threads); the parent
// takes the wall time as the iteration's time and reports the processor
// time as the counter cpu_ms (the figure to read on a busy machine).
//
// Where the child is given the steady call too, it then times that, on
// other data each time, in the same process and so under the same load,
// and the parent reports its processor time (steady_cpu_ms) and the first
// call's ratio to it (ratio_to_steady_cpu, the median of the processes'
// ratios): on a shared machine both figures vary by more than their ratio.
//
// With --after-warm-up the child first does what the program does at
// start-up, the warm-up on a thread of its own (it makes the transform plans
// and keeps nothing else), before timing: the first call a user meets when
// the warm-up has had the moment it needs. Those figures are not first
// calls of a cold process and are named apart.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

inline double ProcessCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Prints the wall and processor time of fn(), ms, as the first-call child;
// after the start-up warm-up when asked for: warmUp() on a thread of its
// own. Then, given steady(i) (a call on other data than the last one), the
// median processor time of kSteadyCalls of them.
constexpr int kSteadyCalls = 9;

inline double Median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const std::size_t h = v.size() / 2;
    return v.size() % 2 != 0 ? v[h] : 0.5 * (v[h - 1] + v[h]);
}

template <class WarmUp, class Fn>
void PrintFirstCallTimes(bool afterWarmUp, WarmUp&& warmUp, Fn&& fn, const std::function<void(int)>& steady = {})
{
    if (afterWarmUp)
        std::thread(warmUp).join();
    const double cpu0 = ProcessCpuMs();
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    const double cpu = ProcessCpuMs() - cpu0;
    std::vector<double> steadyMs;
    for (int i = 0; steady && i < kSteadyCalls; ++i) {
        const double s0 = ProcessCpuMs();
        steady(i);
        steadyMs.push_back(ProcessCpuMs() - s0);
    }
    std::printf("%.3f %.3f %.3f\n", wall, cpu, Median(steadyMs));
}

inline bool AfterWarmUpAsked(int argc, char** argv)
{
    return std::strcmp(argv[argc - 1], "--after-warm-up") == 0;
}

// One fresh process per iteration: this program with `--first-call name`
// (no name: `--first-call` alone), then `--after-warm-up` when asked for.
// Use with UseManualTime().
inline void RunFirstCallInFreshProcess(benchmark::State& state, const std::string& name = {}, bool afterWarmUp = false)
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        state.SkipWithError("this program's path is unknown");
        return;
    }
    const std::string command = std::string("'") + self + "' --first-call" + (name.empty() ? "" : " " + name) +
                                (afterWarmUp ? " --after-warm-up" : "");
    double cpuMs = 0.0;
    std::vector<double> steadyMs, ratios;
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        double ms = -1.0, cpu = -1.0, steady = 0.0;
        const bool read = child && std::fscanf(child, "%lf %lf %lf", &ms, &cpu, &steady) == 3;
        const int status = child ? pclose(child) : -1;
        if (!read || status != 0 || !(ms >= 0.0)) {
            state.SkipWithError("the first-call process did not report");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        cpuMs += cpu;
        if (steady > 0.0) {
            steadyMs.push_back(steady);
            ratios.push_back(cpu / steady);
        }
    }
    state.counters["cpu_ms"] = benchmark::Counter(cpuMs, benchmark::Counter::kAvgIterations);
    if (!ratios.empty()) {
        state.counters["steady_cpu_ms"] = Median(steadyMs);
        state.counters["ratio_to_steady_cpu"] = Median(ratios);
    }
}

// The benchmarks' own run, for a main() that first looks for --first-call.
inline int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
