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

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <binder/IServiceManager.h>
#include <utils/TextOutput.h>

#include <daemons.h>
#include <quiet_stdout.h>
#include <service/commands.h>
#include <side_by_side.h>
#include <testsupport/flood.h>
#include <testsupport/isolation.h>
#include <testsupport/proc_status.h>
#include <testsupport/process.h>
#include <testsupport/wire.h>

namespace {

constexpr size_t kServices = 10;
constexpr size_t kMiB = 1024 * 1024;
// Fewer descriptors than the idle flood opens.
constexpr const char* kDaemonDescriptors = "--nofile=16384";

struct FloodKind {
    const char* name;
    bool atHost;  // or at the manager
    size_t connections;
    std::vector<uint8_t> bytes;
    bool churn = false;  // two processes connecting and closing, besides any connections
    size_t users = 1;    // each with that many connections: nobody and the users below it
    // Busy: each connection asks again as soon as it has its reply.
    testsupport::Flood::Pace pace = testsupport::Flood::Pace::Once;
};

std::vector<uint8_t> pingRequest() {
    return testsupport::wire::request_frame(1, 0x5F504E47, {});  // PING_TRANSACTION
}

// An echo of a few values, answered with their copy.
std::vector<uint8_t> smallEchoRequest() {
    std::vector<uint8_t> values;
    for (int i = 0; i < 64; ++i)
        values.insert(values.end(), {1, 0, 0, 0, 7, 0, 0, 0});  // i32 7
    return testsupport::wire::request_frame(1, 1, values);
}

std::vector<uint8_t> halfSentRequest() {
    std::vector<uint8_t> bytes = testsupport::wire::request_frame(0, 1, std::vector<uint8_t>(kMiB));
    testsupport::wire::set_field(bytes, testsupport::wire::kLengthAt, 2 * kMiB);
    return bytes;
}

// Echo requests as large as their replies may be, never read.
std::vector<uint8_t> largeEchoRequest() {
    std::vector<uint8_t> values;
    while (values.size() + 8 <= 2 * kMiB - 1024)
        values.insert(values.end(), {1, 0, 0, 0, 7, 0, 0, 0});  // i32 7
    return testsupport::wire::request_frame(1, 1, values);
}

const std::vector<FloodKind>& floods() {
    static const std::vector<FloodKind> kinds = {
        {"idle connections past the descriptor limit, at the manager", false, 24000, {}},
        {"one byte on each of 10,000 connections, at the manager", false, 10000, {0x42}},
        {"half-sent 2 MiB requests on 1,000 connections, at the host", true, 1000,
         halfSentRequest()},
        {"unread 2 MiB echo replies on 256 connections, at the host", true, 256,
         largeEchoRequest()},
        {"connect churn by two processes, at the manager", false, 0, {}, true},
        {"4,096 idle connections of 16 users, at the manager", false, 256, {}, false, 16},
        {"busy list pages on 256 connections, at the manager", false, 256,
         testsupport::wire::first_list_page_request(), false, 1, testsupport::Flood::Pace::Busy},
        {"busy list pages of 4 users and connect churn, at the manager", false, 256,
         testsupport::wire::first_list_page_request(), true, 4, testsupport::Flood::Pace::Busy},
        {"busy pings of 4 users, at the host", true, 256, pingRequest(), false, 4,
         testsupport::Flood::Pace::Busy},
        {"busy echoes of 4 users and connect churn, at the host", true, 256, smallEchoRequest(),
         true, 4, testsupport::Flood::Pace::Busy},
    };
    return kinds;
}

void listRepeatedly(benchmark::State& state) {
    android::sp<android::IServiceManager> manager = android::defaultServiceManager();
    if (manager == nullptr || manager->listServices().size() != kServices) {
        state.SkipWithError("the manager does not list every service");
        return;
    }
    bench::QuietStdout quiet;
    for (auto _ : state)
        service::list_services(manager);
}

void BM_List(benchmark::State& state) {
    listRepeatedly(state);
}
BENCHMARK(BM_List)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ListFlooded(benchmark::State& state) {
    const FloodKind& kind = floods()[static_cast<size_t>(state.range(0))];
    const std::string address =
        kind.atHost ? testsupport::wire::process_address(testsupport::find_process("servicehost"))
                    : testsupport::wire::manager_address();
    std::unique_ptr<testsupport::ConnectChurn> churn;
    // Churn by a user of its own, below the flooding ones.
    if (kind.churn) {
        churn = std::make_unique<testsupport::ConnectChurn>(
            address, 2, static_cast<uid_t>(testsupport::kNobody - kind.users));
    }
    std::vector<std::unique_ptr<testsupport::Flood>> users;
    for (size_t user = 0; user < kind.users; ++user) {
        users.push_back(std::make_unique<testsupport::Flood>(
            address, kind.connections, kind.bytes, static_cast<uid_t>(testsupport::kNobody - user),
            kind.pace));
        if (!users.back()->wait_ready()) {
            state.SkipWithError(users.back()->error().c_str());
            return;
        }
    }
    listRepeatedly(state);
}
BENCHMARK(BM_ListFlooded)
    ->DenseRange(0, 9)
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
    const std::vector<std::string> limited = {"prlimit", kDaemonDescriptors};
    if (!bench::start_daemon("servicemanager", {}, limited) ||
        !bench::start_daemon("servicehost", services, limited))
        return 1;
    std::map<std::string, bench::Best> best =
        bench::run_side_by_side(argc, argv, bench::Order::Interleaved);
    const double plain = best["BM_List/real_time"].nanoseconds;
    printf("\n== ratios\n");
    for (size_t i = 0; i < floods().size(); ++i) {
        const double flooded =
            best["BM_ListFlooded/" + std::to_string(i) + "/min_time:0.200/real_time"].nanoseconds;
        printf("list flooded by %s / unflooded\t%.2f\t<= 2\n", floods()[i].name, flooded / plain);
    }
    return 0;
}
