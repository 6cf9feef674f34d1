#pragma once
// First calls of a process: a benchmark program re-runs itself with
// `--first-call [name]`, the child times one call before anything else has
// warmed the process (transform plans, tables, first-touch memory) and
// prints the milliseconds; the parent takes them as the iteration's time.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <unistd.h>

// Wall time of fn(), ms.
template <class Fn>
double MillisecondsOf(Fn&& fn)
{
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

// One fresh process per iteration: this program with `--first-call name`
// (no name: `--first-call` alone). Use with UseManualTime().
inline void RunFirstCallInFreshProcess(benchmark::State& state, const std::string& name = {})
{
    char self[4096] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) {
        state.SkipWithError("this program's path is unknown");
        return;
    }
    const std::string command = std::string("'") + self + "' --first-call" + (name.empty() ? "" : " " + name);
    for (auto _ : state) {
        FILE* child = popen(command.c_str(), "r");
        double ms = -1.0;
        const bool read = child && std::fscanf(child, "%lf", &ms) == 1;
        const int status = child ? pclose(child) : -1;
        if (!read || status != 0 || !(ms >= 0.0)) {
            state.SkipWithError("the first-call process did not report");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
    }
}
