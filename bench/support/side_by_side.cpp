/*
 * Runs the registered benchmarks under a console reporter that also folds the repetitions into one
 * best figure per name. The flags are parsed first, then the runs fill the reporter's map, which
 * is returned.
 */
#include "side_by_side.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace bench {

namespace {

class BestReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, Best> best;

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // Aggregates are skipped: a standard deviation, being small, would pass for the
            // fastest run.
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            std::string name = run.benchmark_name();
            // Without the suffix, find gives npos and the whole name stays.
            name = name.substr(0, name.find("/repeats:"));
            // A run of 2.5 in milliseconds becomes 2.5 * 1e9 / 1e3 = 2,500,000.
            const double nanoseconds = run.GetAdjustedRealTime() *
                                       benchmark::GetTimeUnitMultiplier(benchmark::kNanosecond) /
                                       benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto rate = run.counters.find("items_per_second");
            Best& kept = best[name];
            // Zero means no figure yet; a plain minimum would stay at zero.
            kept.nanoseconds =
                kept.nanoseconds == 0 ? nanoseconds : std::min(kept.nanoseconds, nanoseconds);
            if (rate != run.counters.end()) {
                kept.items_per_second = std::max(kept.items_per_second, rate->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

std::map<std::string, Best> run_side_by_side(int argc, char** argv, Order order) {
    std::vector<char*> args(argv, argv + argc);
    char repetitions[] = "--benchmark_repetitions=10";
    char interleaving[] = "--benchmark_enable_random_interleaving=true";
    // Given first, so that the command line can still override them.
    args.insert(args.begin() + 1, repetitions);
    // Index 2 is just past the repetitions flag, still ahead of the caller's own.
    if (order == Order::Interleaved)
        args.insert(args.begin() + 2, interleaving);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    BestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return reporter.best;
}

}  // namespace bench
