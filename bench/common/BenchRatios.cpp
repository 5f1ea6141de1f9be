#include "BenchRatios.h"

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Console output as usual, keeping each benchmark's fastest real time per iteration (in
// seconds, whatever unit it prints in) and the names of those that reported an error.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    // No colour codes when the output goes to a file or a pipe.
    RecordingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) ? OO_Defaults : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration)
                continue;
            const std::string name = run.benchmark_name().substr(0, run.benchmark_name().find('/'));
            if (run.error_occurred) {
                Failed.insert(name);
                continue;
            }
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            const auto known = Fastest.find(name);
            if (known == Fastest.end() || seconds < known->second)
                Fastest[name] = seconds;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The fastest time of NAME, or 0 when it failed or never ran.
    double FastestOf(const std::string& name) const
    {
        const auto known = Fastest.find(name);
        return known == Fastest.end() || Failed.count(name) ? 0 : known->second;
    }

private:
    std::map<std::string, double> Fastest;
    std::set<std::string> Failed;
};

// Prints "ratio NAME VALUE", or "ratio NAME n/a" when VALUE is not positive; answers 1 then.
int PrintRatio(const char* name, double value)
{
    if (value > 0) {
        std::printf("ratio %s %.3f\n", name, value);
        return 0;
    }
    std::printf("ratio %s n/a\n", name);
    return 1;
}

} // namespace

void RegisterRounds(int rounds, std::initializer_list<RoundBenchmark> benchmarks,
                    const std::function<void(benchmark::internal::Benchmark*)>& setup)
{
    for (int round = 0; round < rounds; ++round) {
        const std::string suffix = "/round:" + std::to_string(round);
        for (const RoundBenchmark& b : benchmarks) {
            benchmark::internal::Benchmark* registered =
                benchmark::RegisterBenchmark((b.name + suffix).c_str(), b.function);
            if (setup)
                setup(registered);
        }
    }
}

int RunBenchmarksWithRatios(int argc, char** argv, std::initializer_list<RatioGoal> goals,
                            const std::function<void()>& registerBenchmarks,
                            std::initializer_list<MeasuredRatio> measured)
{
    benchmark::Initialize(&argc, argv);
    registerBenchmarks();
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::fflush(stdout);

    std::printf("\n");
    int status = 0;
    for (const RatioGoal& goal : goals) {
        const double ours = reporter.FastestOf(goal.ours);
        const double peer = reporter.FastestOf(goal.peer);
        status |= PrintRatio(goal.name, ours > 0 && peer > 0 ? ours / peer : 0);
    }
    for (const MeasuredRatio& ratio : measured)
        status |= PrintRatio(ratio.name, ratio.value);
    std::fflush(stdout);
    return status;
}
