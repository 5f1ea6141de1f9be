// TVariantList.IndexOf on a list of 100,000 node IDs against std::unordered_set<Variant>::find
// over the same values: 100,000 look-ups per iteration, in a shuffled order, each side in
// turn. Prints "ratio variantlist_indexof_vs_unordered_set VALUE" after the run.
#include "VariantList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include <unistd.h>

namespace {

constexpr int ListSize = 100000;
constexpr int LookUps = 100000;

// Node IDs as a list frame holds them: integer keys, not in order.
const std::vector<Variant>& Keys()
{
    static const std::vector<Variant> keys = [] {
        std::vector<Variant> values;
        values.reserve(ListSize);
        for (int i = 0; i < ListSize; ++i)
            values.emplace_back(static_cast<long long>(i) * 7919 + 13);
        return values;
    }();
    return keys;
}

// The values looked up: every key once, shuffled.
const std::vector<Variant>& Sought()
{
    static const std::vector<Variant> sought = [] {
        std::vector<Variant> values(Keys().begin(), Keys().begin() + LookUps);
        std::shuffle(values.begin(), values.end(), std::mt19937(20191201));
        return values;
    }();
    return sought;
}

void BM_VariantListIndexOf(benchmark::State& state)
{
    TVariantList list;
    for (const Variant& key : Keys())
        list.Add(key);
    long long found = 0;
    for (auto _ : state) {
        for (const Variant& value : Sought())
            found += list.IndexOf(value) >= 0;
        benchmark::DoNotOptimize(found);
    }
    if (found != static_cast<long long>(state.iterations()) * LookUps)
        state.SkipWithError("IndexOf missed a value of the list");
    state.SetItemsProcessed(state.iterations() * LookUps);
}

void BM_UnorderedSetFind(benchmark::State& state)
{
    const std::unordered_set<Variant> set(Keys().begin(), Keys().end());
    long long found = 0;
    for (auto _ : state) {
        for (const Variant& value : Sought())
            found += set.find(value) != set.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * LookUps);
}

constexpr int Rounds = 5;

// Ours and the peer take turns, round after round, so that a busy machine slows both alike;
// each side's fastest round counts.
void RegisterRounds()
{
    for (int round = 0; round < Rounds; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("BM_VariantListIndexOf" + suffix).c_str(), BM_VariantListIndexOf)->MinTime(0.2);
        benchmark::RegisterBenchmark(("BM_UnorderedSetFind" + suffix).c_str(), BM_UnorderedSetFind)->MinTime(0.2);
    }
}

// Console output as usual, keeping each benchmark's fastest real time per iteration.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    RecordingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
            const double time = run.GetAdjustedRealTime();
            const auto known = fastest.find(name);
            if (known == fastest.end() || time < known->second)
                fastest[name] = time;
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> fastest;
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RegisterRounds();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto ours = reporter.fastest.find("BM_VariantListIndexOf");
    const auto peer = reporter.fastest.find("BM_UnorderedSetFind");
    if (ours == reporter.fastest.end() || peer == reporter.fastest.end() || peer->second <= 0)
        return 1;
    std::fflush(stdout);
    std::printf("\nratio variantlist_indexof_vs_unordered_set %.3f\n", ours->second / peer->second);
    return 0;
}
