// TVariantList.IndexOf on a list of 100,000 node IDs against std::unordered_set<Variant>::find
// over the same values: 100,000 look-ups per iteration, in a shuffled order, each side in
// turn. Prints "ratio variantlist_indexof_vs_unordered_set VALUE" after the run.
#include "BenchRatios.h"
#include "VariantList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <unordered_set>
#include <vector>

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

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(
        argc, argv, {{"variantlist_indexof_vs_unordered_set", "BM_VariantListIndexOf", "BM_UnorderedSetFind"}}, [] {
            RegisterRounds(Rounds, {{"BM_VariantListIndexOf", BM_VariantListIndexOf}, {"BM_UnorderedSetFind", BM_UnorderedSetFind}},
                           [](benchmark::internal::Benchmark* b) { b->MinTime(0.2); });
        });
}
