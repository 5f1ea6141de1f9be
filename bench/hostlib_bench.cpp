// The list frame's selection (TVariantList) against hash sets, each side in turn, round after
// round:
//   IndexOf on a list of 100,000 node IDs   vs std::unordered_set<Variant>::find over the same
//                                              values (100,000 look-ups, shuffled)
//   1,000 deselects in a selection of 1,000,000 node IDs (IndexOf, then Delete: what a
//   Ctrl+click on a selected record does)   vs erasing the same keys from a reserved
//                                              std::unordered_set<int64_t>
// The keys are spread (not 1..N); each deselect round starts from a fresh full selection.
#include "BenchRatios.h"
#include "VariantList.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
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

constexpr int Million = 1000000;
constexpr int Deselects = 1000;

// A million spread record ids, and the thousand of them deselected (in random order).
const std::vector<int64_t>& MillionKeys()
{
    static const std::vector<int64_t> keys = [] {
        std::vector<int64_t> values;
        values.reserve(Million);
        for (int i = 0; i < Million; ++i)
            values.push_back(static_cast<int64_t>(i) * 2003 + 104729);   // l_id is a 32-bit integer
        return values;
    }();
    return keys;
}

const std::vector<int64_t>& DeselectedKeys()
{
    static const std::vector<int64_t> keys = [] {
        std::vector<int64_t> values = MillionKeys();
        std::shuffle(values.begin(), values.end(), std::mt19937(4711));
        values.resize(Deselects);
        return values;
    }();
    return keys;
}

void BM_Deselect1kOf1M(benchmark::State& state)
{
    DeselectedKeys();   // made before anything is timed
    int64_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TVariantList>();
        list->Reserve(Million);
        for (int64_t key : MillionKeys())
            list->Add(Variant(static_cast<long long>(key)));
        state.ResumeTiming();
        for (int64_t key : DeselectedKeys()) {
            const int position = list->IndexOf(Variant(static_cast<long long>(key)));
            if (position >= 0)
                list->Delete(position);
        }
        left = list->Count();
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    if (left != Million - Deselects)
        state.SkipWithError("a deselect did not remove its node ID");
}

void BM_HashErase1kOf1M(benchmark::State& state)
{
    DeselectedKeys();
    int64_t left = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto set = std::make_unique<std::unordered_set<int64_t>>();
        set->reserve(Million);
        for (int64_t key : MillionKeys())
            set->insert(key);
        state.ResumeTiming();
        for (int64_t key : DeselectedKeys())
            set->erase(key);
        left = static_cast<int64_t>(set->size());
        state.PauseTiming();
        set.reset();
        state.ResumeTiming();
    }
    if (left != Million - Deselects)
        state.SkipWithError("an erase did not remove its key");
}

constexpr int Rounds = 5;

}  // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(
        argc, argv,
        {{"variantlist_indexof_vs_unordered_set", "BM_VariantListIndexOf", "BM_UnorderedSetFind"},
         {"deselect_1k_of_1m_vs_hash_erase", "BM_Deselect1kOf1M", "BM_HashErase1kOf1M"}},
        [] {
            RegisterRounds(Rounds, {{"BM_VariantListIndexOf", BM_VariantListIndexOf}, {"BM_UnorderedSetFind", BM_UnorderedSetFind}},
                           [](benchmark::internal::Benchmark* b) { b->MinTime(0.2); });
            RegisterRounds(Rounds, {{"BM_Deselect1kOf1M", BM_Deselect1kOf1M}, {"BM_HashErase1kOf1M", BM_HashErase1kOf1M}},
                           [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMicrosecond)->Iterations(3); });
        });
}
