// The owner's `service list` while another user (nobody) floods the
// daemons, against the same listing unflooded, side by side in one run.
// Runs in a private namespace with a manager and a host of its own, and
// needs real root to flood as another user. Prints its ratios after
// "== ratios", one "NAME<TAB>VALUE<TAB>AIM" a line. A daemon's wake costs
// what is ready, not the connections it holds (thousands, when many users
// hold their shares), so what a flood still costs is the turns the flooding
// connections take. The busy floods of four users are measured with and
// without churn, to tell the churn's share. A churn's rows count its
// connections a second; the churn at a bare acceptor, a process that does
// nothing but accept and close, is what the churn costs the machine the
// daemons share, beside what it costs the manager itself.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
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
#include <testsupport/flood.h>
#include <testsupport/flood_catalogue.h>
#include <testsupport/isolation.h>
#include <testsupport/proc_status.h>
#include <testsupport/process.h>
#include <testsupport/wire.h>

namespace {

constexpr size_t kServices = 10;

// Where a flood goes.
enum class Target { Manager, Host, BareAcceptor };

// The floods measured, and where each goes.
struct BenchFlood {
    testsupport::FloodKind kind;
    Target target;
};

const std::vector<BenchFlood>& floods() {
    static const std::vector<BenchFlood> kinds = {
        {testsupport::idle_past_the_descriptor_limit(), Target::Manager},
        {testsupport::one_byte_each(), Target::Manager},
        {testsupport::half_sent_largest_requests(), Target::Host},
        {testsupport::unread_echo_replies(), Target::Host},
        {testsupport::connect_churn(), Target::Manager},
        {testsupport::connect_churn(), Target::BareAcceptor},
        {testsupport::idle_shares_of_sixteen_users(), Target::Manager},
        {testsupport::busy_list_pages(1, false), Target::Manager},
        {testsupport::busy_list_pages(4, false), Target::Manager},
        {testsupport::busy_list_pages(4, true), Target::Manager},
        {testsupport::busy_pings(4, false), Target::Host},
        {testsupport::busy_pings(4, true), Target::Host},
        {testsupport::busy_echoes(4, false), Target::Host},
        {testsupport::busy_echoes(4, true), Target::Host},
    };
    return kinds;
}

std::string rowName(const BenchFlood& flood) {
    static const char* const kWhere[] = {", at the manager", ", at the host",
                                         ", at a bare acceptor"};
    return flood.kind.description + kWhere[static_cast<size_t>(flood.target)];
}

// A process that accepts every connection at its address and closes it at
// once, until released: a listener that costs its connections nothing more.
class BareAcceptor {
public:
    BareAcceptor()
        : mChildren(1, [](size_t, int report, int release) { acceptUntil(report, release); }) {}

    // Abstract, in the benchmark's own network namespace.
    static std::string address() {
        static const char kName[] = "\0flood-bench-acceptor";
        return std::string(kName, sizeof kName - 1);
    }

    // Waits until it listens; false when it could not.
    bool ready() {
        char line[16] = {};
        return mChildren.report() >= 0 && read(mChildren.report(), line, sizeof line - 1) > 0 &&
               std::string(line) == "ready\n";
    }

private:
    [[noreturn]] static void acceptUntil(int report, int release) {
        // With the daemons' backlog, so that its churn meets the same queue.
        const int listener = testsupport::wire::listen_at(address());
        if (listener < 0 || listen(listener, SOMAXCONN) != 0 ||
            fcntl(listener, F_SETFL, O_NONBLOCK) != 0) {
            _exit(1);
        }
        dprintf(report, "ready\n");
        pollfd ready[2] = {{listener, POLLIN, 0}, {release, POLLIN, 0}};
        while (poll(ready, 2, -1) >= 0 && ready[1].revents == 0) {
            int fd;
            while ((fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC)) >= 0)
                close(fd);
        }
        _exit(0);
    }

    testsupport::ReleasedChildren mChildren;
};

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
    std::unique_ptr<BareAcceptor> acceptor;
    std::string address;
    switch (flood.target) {
        case Target::Manager:
            address = testsupport::wire::manager_address();
            break;
        case Target::Host:
            address = testsupport::wire::process_address(testsupport::find_process("servicehost"));
            break;
        case Target::BareAcceptor:
            acceptor = std::make_unique<BareAcceptor>();
            if (!acceptor->ready()) {
                state.SkipWithError("the bare acceptor does not listen");
                return;
            }
            address = BareAcceptor::address();
            break;
    }
    const auto start = std::chrono::steady_clock::now();
    testsupport::KindFlood running(address, flood.kind);
    if (!running.start()) {
        state.SkipWithError(running.error().c_str());
        return;
    }
    listRepeatedly(state);
    running.stop();
    if (flood.kind.churn) {
        const std::chrono::duration<double> lasted = std::chrono::steady_clock::now() - start;
        state.counters["churned/s"] = static_cast<double>(running.churned()) / lasted.count();
    }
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
