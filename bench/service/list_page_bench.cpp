// Cost of one page of the service manager's listing at the end of 100,000
// names against one at the start, each holding as many names: a page is
// found by its cursor, not by walking the names before it. Runs in a
// private namespace with a manager and hosts of its own. Prints its ratio
// after "== ratios", one "NAME<TAB>VALUE<TAB>AIM" a line.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <side_by_side.h>
#include <started.h>
#include <testsupport/daemons.h>
#include <testsupport/isolation.h>
#include <testsupport/process.h>
#include <testsupport/wire.h>

namespace {

namespace wire = testsupport::wire;

constexpr size_t kNames = 100000;

int g_manager = -1;
// Names in a page from the start; the page at the end starts that many
// names before the last.
size_t g_perPage = 0;

// The names in the manager's page after cursor (names are numbered from 1
// as they are registered), or 0 when the exchange failed.
size_t pageAfter(uint64_t cursor) {
    std::vector<uint8_t> frame;
    if (!wire::send_all(g_manager, wire::list_page_request(cursor)) ||
        !wire::read_frame(g_manager, &frame)) {
        return 0;
    }
    android::Parcel reply;
    reply.setData(frame.data() + wire::kHeaderSize, frame.size() - wire::kHeaderSize);
    int32_t skipped = 0;
    for (int i = 0; i < 3; ++i)
        reply.readInt32(&skipped);
    size_t names = 0;
    android::String16 name;
    while (reply.readString16(&name) == android::OK)
        ++names;
    return names;
}

void BM_ListPage(benchmark::State& state) {
    const uint64_t cursor = state.range(0) == 0 ? 0 : kNames - g_perPage;
    for (auto _ : state) {
        if (pageAfter(cursor) != g_perPage) {
            state.SkipWithError("a page of another size");
            break;
        }
    }
}
BENCHMARK(BM_ListPage)->ArgNames({"at_end"})->Arg(0)->Arg(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    testsupport::enter_private_namespace(argc, argv);
    if (!bench::started(testsupport::launch_daemon("servicemanager", {})))
        return 1;
    // Names of one length, so that every page holds as many.
    const auto service = [](size_t i) {
        const std::string digits = std::to_string(i);
        return "s" + std::string(6 - digits.size(), '0') + digits + "=x.IBenchService";
    };
    if (!bench::started(testsupport::host_services(0, kNames, service)))
        return 1;
    g_manager = wire::connect_to(wire::manager_address());
    g_perPage = g_manager >= 0 ? pageAfter(0) : 0;
    if (g_perPage == 0 || g_perPage >= kNames) {
        fprintf(stderr, "list_page_bench: the manager's first page holds %zu names\n", g_perPage);
        return 1;
    }
    std::map<std::string, bench::Best> best =
        bench::run_side_by_side(argc, argv, bench::Order::Interleaved);
    const double start = best["BM_ListPage/at_end:0/real_time"].nanoseconds;
    const double end = best["BM_ListPage/at_end:1/real_time"].nanoseconds;
    printf("\n== ratios\n");
    printf("a page at the end of 100,000 names / a page at the start\t%.2f\t<= 1.5\n", end / start);
    close(g_manager);
    return 0;
}
