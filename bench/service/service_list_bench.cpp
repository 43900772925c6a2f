// Cost of `service list` against the cost of one stand-in round trip, and of
// that round trip against a raw ping-pong of the same bytes over a socket
// pair. Runs in a private namespace with a manager and hosts of its own.
// Prints its ratios after "== ratios", one "NAME<TAB>VALUE<TAB>AIM" a line,
// and writes the listing times by size to service_list.tsv in the working
// directory, NaN where a size could not be listed whole.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <binder/IServiceManager.h>
#include <utils/TextOutput.h>

#include <quiet_stdout.h>
#include <service/commands.h>
#include <service/interface_descriptor.h>
#include <side_by_side.h>
#include <socket_pair_floor.h>
#include <started.h>
#include <testsupport/daemons.h>
#include <testsupport/isolation.h>
#include <testsupport/process.h>

namespace {

using android::sp;
using android::String16;

constexpr const char* kDescriptor = "x.IBenchService";

// The listed sizes, smallest first: the listings run in the order
// registered, and each adds services to those the last one hosted.
const std::vector<int64_t> kSizes = {10, 100, 1000, 10000, 100000};
size_t g_hosted = 0;

// Hosts services until `count` are registered in all.
void host_services(size_t count) {
    if (g_hosted >= count)
        return;
    const auto service = [](size_t i) { return "s" + std::to_string(i) + "=" + kDescriptor; };
    if (!bench::started(testsupport::host_services(g_hosted, count, service)))
        exit(1);
    g_hosted = count;
}

void BM_ListPerService(benchmark::State& state) {
    const auto count = static_cast<size_t>(state.range(0));
    host_services(count);
    sp<android::IServiceManager> manager = android::defaultServiceManager();
    // Every size must list whole: the listing comes in pages.
    android::Vector<android::String16> names;
    manager->listServices(&names);
    const size_t listed = names.size();
    if (listed != count) {
        state.SkipWithError(("the manager lists " + std::to_string(listed) + " of " +
                             std::to_string(count) + " services")
                                .c_str());
        return;
    }
    bench::QuietStdout quiet;
    service::CommandOutcome outcome;
    for (auto _ : state)
        service::list_services(manager, outcome);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListPerService)->ArgsProduct({kSizes})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DescriptorRoundTrip(benchmark::State& state) {
    host_services(1);
    sp<android::IBinder> binder;
    android::defaultServiceManager()->checkService(String16("s0"), &binder);
    for (auto _ : state)
        benchmark::DoNotOptimize(service::query_interface_descriptor(binder));
}
BENCHMARK(BM_DescriptorRoundTrip)->UseRealTime();

void BM_SocketPairFloor(benchmark::State& state) {
    bench::descriptor_query_floor(state, kDescriptor);
}
BENCHMARK(BM_SocketPairFloor)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    testsupport::enter_private_namespace(argc, argv);
    if (!bench::started(testsupport::launch_daemon("servicemanager", {})))
        return 1;
    std::map<std::string, bench::Best> best =
        bench::run_side_by_side(argc, argv, bench::Order::AsRegistered);
    const double trip = best["BM_DescriptorRoundTrip/real_time"].nanoseconds;
    const double floor = best["BM_SocketPairFloor/real_time"].nanoseconds;
    const double list1k = best["BM_ListPerService/1000/real_time"].nanoseconds;
    const double list10k = best["BM_ListPerService/10000/real_time"].nanoseconds;
    const double list100k = best["BM_ListPerService/100000/real_time"].nanoseconds;
    printf("\n== ratios\n");
    printf("round trip / socket-pair floor\t%.2f\t<= 1.2\n", trip / floor);
    printf("list of 1,000, per service / round trip\t%.2f\t<= 2.2\n", list1k / 1000 / trip);
    printf("list of 10,000 / list of 1,000\t%.2f\tabout 10\n", list10k / list1k);
    printf("list of 100,000 / list of 10,000\t%.2f\tabout 10\n", list100k / list10k);

    FILE* table = fopen("service_list.tsv", "w");
    if (table == nullptr) {
        perror("service_list_bench: service_list.tsv");
        return 1;
    }
    // The floor: two socket-pair round trips per service, for its lookup and
    // its descriptor query.
    fprintf(table, "# services\tlist seconds\tfloor seconds\n");
    for (int64_t size : kSizes) {
        auto found = best.find("BM_ListPerService/" + std::to_string(size) + "/real_time");
        const double seconds = found != best.end() ? found->second.nanoseconds * 1e-9 : NAN;
        fprintf(table, "%lld\t%.6g\t%.6g\n", static_cast<long long>(size), seconds,
                2.0 * static_cast<double>(size) * floor * 1e-9);
    }
    fclose(table);
    return 0;
}
