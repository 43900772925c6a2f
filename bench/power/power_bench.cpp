// Hints per second through the module against bare one-byte writes to the
// same file, /dev/null standing as the interactive boost-pulse file, from 1
// to 16 threads. Prints its ratios after "== ratios", one
// "NAME<TAB>VALUE<TAB>AIM" a line, and writes both rates by thread count to
// power_threads.tsv in the working directory.
//   build/host/bin/power_bench [--benchmark_min_time=...]

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <testsupport/isolation.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <string>

#include "power_harness.h"
#include "side_by_side.h"
#include "sim_sys.h"

namespace {

constexpr int kMaxThreads = 16;

simsys::LoadedModule* power = nullptr;
int null_fd = -1;

void BM_Hint(benchmark::State& state) {
    for (auto _ : state)
        power->hint(POWER_HINT_INTERACTION);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Hint)->ThreadRange(1, kMaxThreads)->UseRealTime();

void BM_BareWrite(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(write(null_fd, "1", 1));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareWrite)->ThreadRange(1, kMaxThreads)->UseRealTime();

void build_fixture() {
    simsys::SimSys sim;
    sim.governor("interactive\n").remove("cpufreq/interactive/boostpulse");
    const std::string pulse = simsys::SimSys::path("cpufreq/interactive/boostpulse");
    if (symlink("/dev/null", pulse.c_str()) != 0) {
        perror("power_bench: symlink /dev/null");
        exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The module writes to the real /sys path: give it a private one.
    testsupport::enter_private_namespace(argc, argv);
    try {
        build_fixture();
        static simsys::LoadedModule module;
        power = &module;
    } catch (const std::exception& error) {
        fprintf(stderr, "power_bench: %s\n", error.what());
        return 1;
    }
    null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    // The first hint opens the pulse file; the runs measure the open path.
    power->hint(POWER_HINT_INTERACTION);

    std::map<std::string, bench::Best> best =
        bench::run_side_by_side(argc, argv, bench::Order::Interleaved);
    FILE* table = fopen("power_threads.tsv", "w");
    if (table == nullptr) {
        perror("power_bench: power_threads.tsv");
        return 1;
    }
    fprintf(table, "# threads\thints per second\tbare writes per second\n");
    printf("\n== ratios\n");
    // ThreadRange's counts: 1, 2, 4, 8, 16.
    for (int threads = 1; threads <= kMaxThreads; threads *= 2) {
        const std::string suffix = "/real_time/threads:" + std::to_string(threads);
        const double hints = best["BM_Hint" + suffix].items_per_second;
        const double writes = best["BM_BareWrite" + suffix].items_per_second;
        fprintf(table, "%d\t%.6g\t%.6g\n", threads, hints, writes);
        if (threads == 1 || threads == 8)
            printf("hints / bare writes, %d thread%s\t%.2f\t>= 0.9\n", threads,
                   threads == 1 ? "" : "s", hints / writes);
    }
    fclose(table);
    return 0;
}
