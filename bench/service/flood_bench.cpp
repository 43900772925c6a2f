// The owner's `service list` while another user (nobody) floods the
// daemons, against the same listing unflooded, side by side in one run.
// Runs in a private namespace with a manager and a host of its own, and
// needs real root to flood as another user. Prints its ratios after
// "== ratios", one "NAME<TAB>VALUE<TAB>AIM" a line. A daemon's wake costs
// what is ready, not the connections it holds (thousands, when many users
// hold their shares), so what a flood still costs is the turns the flooding
// connections take.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <binder/IServiceManager.h>
#include <utils/TextOutput.h>

#include <quiet_stdout.h>
#include <service/commands.h>
#include <side_by_side.h>
#include <started.h>
#include <testsupport/daemons.h>
#include <testsupport/flood_catalogue.h>
#include <testsupport/isolation.h>
#include <testsupport/proc_status.h>
#include <testsupport/process.h>
#include <testsupport/wire.h>

namespace {

constexpr size_t kServices = 10;

// The floods measured, and where each goes.
struct BenchFlood {
    testsupport::FloodKind kind;
    bool atHost;  // or at the manager
};

const std::vector<BenchFlood>& floods() {
    static const std::vector<BenchFlood> kinds = {
        {testsupport::idle_past_the_descriptor_limit(), false},
        {testsupport::one_byte_each(), false},
        {testsupport::half_sent_largest_requests(), true},
        {testsupport::unread_echo_replies(), true},
        {testsupport::connect_churn(), false},
        {testsupport::idle_shares_of_sixteen_users(), false},
        {testsupport::busy_list_pages(1, false), false},
        {testsupport::busy_list_pages(4, true), false},
        {testsupport::busy_pings(4), true},
        {testsupport::busy_echoes(4, true), true},
    };
    return kinds;
}

std::string rowName(const BenchFlood& flood) {
    return std::string(flood.kind.description) +
           (flood.atHost ? ", at the host" : ", at the manager");
}

void listRepeatedly(benchmark::State& state) {
    android::sp<android::IServiceManager> manager = android::defaultServiceManager();
    android::Vector<android::String16> names;
    if (manager == nullptr || manager->listServices(&names) != android::OK ||
        names.size() != kServices) {
        state.SkipWithError("the manager does not list every service");
        return;
    }
    bench::QuietStdout quiet;
    service::CommandOutcome outcome;
    for (auto _ : state)
        service::list_services(manager, outcome);
}

void BM_List(benchmark::State& state) {
    listRepeatedly(state);
}
BENCHMARK(BM_List)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ListFlooded(benchmark::State& state) {
    const BenchFlood& flood = floods()[static_cast<size_t>(state.range(0))];
    const std::string address =
        flood.atHost ? testsupport::wire::process_address(testsupport::find_process("servicehost"))
                     : testsupport::wire::manager_address();
    testsupport::KindFlood running(address, flood.kind);
    if (!running.start()) {
        state.SkipWithError(running.error().c_str());
        return;
    }
    listRepeatedly(state);
}
BENCHMARK(BM_ListFlooded)
    ->DenseRange(0, static_cast<int64_t>(floods().size()) - 1)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->MinTime(0.2);

}  // namespace

int main(int argc, char** argv) {
    testsupport::enter_private_namespace(argc, argv);
    if (!testsupport::can_switch_to_nobody()) {
        printf("flood_bench: flooding as another user needs real root; nothing measured\n");
        printf("\n== ratios\n");
        return 0;
    }
    std::vector<std::string> services;
    for (size_t i = 0; i < kServices; ++i)
        services.push_back("s" + std::to_string(i) + "=x.IBenchService");
    const std::vector<std::string> limited = {
        "prlimit", "--nofile=" + std::to_string(testsupport::kFloodedDaemonDescriptors)};
    if (!bench::started(testsupport::launch_daemon("servicemanager", {}, limited)) ||
        !bench::started(testsupport::launch_daemon("servicehost", services, limited)))
        return 1;
    std::map<std::string, bench::Best> best =
        bench::run_side_by_side(argc, argv, bench::Order::Interleaved);
    const double plain = best["BM_List/real_time"].nanoseconds;
    printf("\n== ratios\n");
    for (size_t i = 0; i < floods().size(); ++i) {
        const double flooded =
            best["BM_ListFlooded/" + std::to_string(i) + "/min_time:0.200/real_time"].nanoseconds;
        printf("list flooded by %s / unflooded\t%.2f\t<= 2\n", rowName(floods()[i]).c_str(),
               flooded / plain);
    }
    return 0;
}
