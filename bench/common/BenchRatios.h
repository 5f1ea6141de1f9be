#pragma once
// Running a bench's benchmarks and printing its goals: "ratio NAME VALUE", our fastest time
// divided by the peer's fastest time, both measured in the same run.
#include <benchmark/benchmark.h>

#include <functional>
#include <initializer_list>

// A goal: the ratio NAME of benchmark OURS's fastest time to benchmark PEER's.
struct RatioGoal {
    const char* name;
    const char* ours;
    const char* peer;
};

// A ratio the bench measured itself (resident memory, for instance), printed with the goals;
// not positive when it could not be measured.
struct MeasuredRatio {
    const char* name;
    double value;
};

// One benchmark of a round.
struct RoundBenchmark {
    const char* name;
    void (*function)(benchmark::State&);
};

// Registers the benchmarks ROUNDS times over, in turn within each round ("NAME/round:R"), so
// that a busy machine slows ours and the peer alike; SETUP gives each its unit and times.
void RegisterRounds(int rounds, std::initializer_list<RoundBenchmark> benchmarks,
                    const std::function<void(benchmark::internal::Benchmark*)>& setup = {});

// Reads Google Benchmark's options from the command line, calls REGISTERBENCHMARKS, runs the
// benchmarks and prints one "ratio NAME VALUE" line per goal, then per measured ratio. A goal
// with a side that failed (an error in any round) or did not run, and a measured ratio that
// is not positive, print "ratio NAME n/a" and make the answer 1; else it is 0.
int RunBenchmarksWithRatios(int argc, char** argv, std::initializer_list<RatioGoal> goals,
                            const std::function<void()>& registerBenchmarks,
                            std::initializer_list<MeasuredRatio> measured = {});
