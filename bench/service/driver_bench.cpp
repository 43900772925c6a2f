// The kernel's Binder driver beside the socket stand-in, in one run on a
// kernel that has the driver (bench/run.sh runs it in a guest): a descriptor
// query's round trip on the driver against a bare pair of processes that
// speak to the driver's ioctls and nothing else, and `service list` of 1,000
// services on the driver against the same on the stand-in.
// TARSEL_BINDER_DEVICE names the device; this process, its driver-side
// daemons and its driver-side tool keep it, the stand-in's go without it.
// BARE_BINDER_DEVICE names a second device of the same driver for the bare
// pair, whose server must be that device's context manager. Runs in a
// private namespace with daemons of its own, and prints its ratios after
// "== ratios", one "NAME<TAB>VALUE<TAB>AIM" a line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <binder/IServiceManager.h>
#include <binder/Parcel.h>

#include <driver_pair_floor.h>
#include <service/interface_descriptor.h>
#include <side_by_side.h>
#include <started.h>
#include <testsupport/daemons.h>
#include <testsupport/isolation.h>
#include <testsupport/process.h>

namespace {

constexpr const char* kDeviceVariable = "TARSEL_BINDER_DEVICE";
constexpr const char* kBareDeviceVariable = "BARE_BINDER_DEVICE";
constexpr const char* kDescriptor = "x.IBenchService";
constexpr int kListed = 1000;

// How a program of each side starts: env(1) keeps the variable or drops it.
std::vector<std::string> on_driver() {
    return {"env"};
}
std::vector<std::string> on_stand_in() {
    return {"env", "-u", kDeviceVariable};
}

// A manager and kListed services on one side.
bool start_registry(const std::vector<std::string>& side) {
    std::vector<std::string> services;
    for (int i = 0; i < kListed; ++i)
        services.push_back("s" + std::to_string(i) + "=" + kDescriptor);
    return bench::started(testsupport::launch_daemon("servicemanager", {}, side)) &&
           bench::started(testsupport::launch_daemon("servicehost", services, side));
}

void BM_DriverRoundTrip(benchmark::State& state) {
    android::sp<android::IBinder> binder;
    if (android::defaultServiceManager()->checkService(android::String16("s0"), &binder) !=
            android::OK ||
        binder == nullptr) {
        state.SkipWithError("no service s0 on the driver");
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(service::query_interface_descriptor(binder));
}
BENCHMARK(BM_DriverRoundTrip)->UseRealTime();

// The bare pair's reply is as long as the descriptor query's.
void BM_BareDriverPair(benchmark::State& state) {
    android::Parcel reply;
    reply.writeString16(android::String16(kDescriptor));
    bench::driver_pair_floor(state, getenv(kBareDeviceVariable), reply.dataSize());
}
BENCHMARK(BM_BareDriverPair)->UseRealTime();

// The tool itself, started for each listing, on one side.
void list_on(benchmark::State& state, const std::vector<std::string>& side) {
    std::vector<std::string> command = side;
    for (const std::string& word : testsupport::program_command("service", {"list"}))
        command.push_back(word);
    const testsupport::RunResult first = testsupport::run_command(command);
    const std::string heading = "Found " + std::to_string(kListed) + " services:";
    if (first.status != 0 || first.out.compare(0, heading.size(), heading) != 0) {
        state.SkipWithError(("service list: " + first.err).c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(testsupport::run_command(command));
}
void BM_ListOnDriver(benchmark::State& state) {
    list_on(state, on_driver());
}
// False where the stand-in could not register its services on this kernel:
// the driver's own figures are still measured.
bool g_standInRegistry = false;
void BM_ListOnStandIn(benchmark::State& state) {
    if (!g_standInRegistry) {
        state.SkipWithError("no stand-in registry");
        return;
    }
    list_on(state, on_stand_in());
}
BENCHMARK(BM_ListOnDriver)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ListOnStandIn)->Unit(benchmark::kMillisecond)->UseRealTime();

// A ratio of the best figures of two benchmarks, or why there is none.
std::string ratio(std::map<std::string, bench::Best>& best, const std::string& over,
                  const std::string& under) {
    const double a = best[over + "/real_time"].nanoseconds;
    const double b = best[under + "/real_time"].nanoseconds;
    if (a == 0 || b == 0)
        return "not measured";
    char text[32];
    snprintf(text, sizeof text, "%.2f", a / b);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    for (const char* variable : {kDeviceVariable, kBareDeviceVariable}) {
        if (getenv(variable) == nullptr) {
            fprintf(stderr,
                    "driver_bench: %s names no Binder device (bench/run.sh runs this in a guest)\n",
                    variable);
            return 1;
        }
    }
    testsupport::enter_private_namespace(argc, argv);
    if (!start_registry(on_driver()))
        return 1;
    g_standInRegistry = start_registry(on_stand_in());
    std::map<std::string, bench::Best> best =
        bench::run_side_by_side(argc, argv, bench::Order::Interleaved);
    printf("\n== ratios\n");
    printf("guest: driver round trip / bare driver pair\t%s\t<= 1.15\n",
           ratio(best, "BM_DriverRoundTrip", "BM_BareDriverPair").c_str());
    printf("guest: service list of 1,000, driver / stand-in\t%s\t<= 1\n",
           ratio(best, "BM_ListOnDriver", "BM_ListOnStandIn").c_str());
    return 0;
}
