// Another local user floods a daemon with connections: the daemon's memory
// stays bounded, it never aborts, and its owner is still served. The flood
// comes from a child process running as nobody, so these tests need real
// root.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <testsupport/daemons.h>
#include <testsupport/flood.h>
#include <testsupport/proc_status.h>
#include <testsupport/process.h>
#include <testsupport/wait.h>
#include <testsupport/wire.h>

#include "platform_world.h"

namespace {

using testsupport::wire::request_frame;

constexpr size_t kMiB = 1024 * 1024;
// A daemon's resident size while flooded, and once the flood is gone.
constexpr size_t kPeakBoundKib = 64 * 1024;
constexpr size_t kAfterBoundKib = 16 * 1024;

// The owner's command is answered within this, however the flood goes; a
// sanitizer makes every daemon many times slower.
#ifdef TARSEL_SANITIZED
constexpr auto kOwnerServedWithin = std::chrono::seconds(10);
#else
constexpr auto kOwnerServedWithin = std::chrono::seconds(1);
#endif

// A daemon gives back what a flood made it hold within a second; the
// bound leaves room for a loaded machine.
constexpr auto kGivenBackWithin = std::chrono::seconds(3);

// Under a busy flood the owner's check takes a few milliseconds and its
// listing of 1,000 names little more than idle (the benchmark's ratio); the
// best of a few tries is held to these, with a margin for a loaded machine
// that still fails a loop that serves connections rather than users, under
// which these took many seconds.
#ifdef TARSEL_SANITIZED
constexpr auto kOwnerCheckWithin = std::chrono::seconds(10);
constexpr auto kOwnerListMargin = std::chrono::seconds(10);
#else
constexpr auto kOwnerCheckWithin = std::chrono::milliseconds(100);
constexpr auto kOwnerListMargin = std::chrono::seconds(2);
#endif
constexpr int kOwnerListSlowdown = 2;
constexpr int kOwnerCheckTries = 5;
constexpr int kOwnerListTries = 3;

struct FloodKind {
    const char* what;
    size_t connections;          // of each flooding user
    std::vector<uint8_t> bytes;  // what each connection sends, then holds unread
    size_t users = 1;            // flooding users: nobody and the users below it
    bool churn = false;          // two processes connecting and closing instead
    size_t daemonDescriptors = 16384;
    size_t names = 0;  // names the manager lists besides the host's
    testsupport::Flood::Pace pace = testsupport::Flood::Pace::Once;
    size_t hostNames = 1;  // the host's names: a, then s1, s2...
};

// The first byte of a header: a started message that never goes on.
FloodKind oneByte() {
    return {"OneByteEach", 10000, {0x42}};
}

// Connections that send nothing, more than the daemon has descriptors.
FloodKind idle() {
    return {"IdlePastTheDescriptorLimit", 24000, {}};
}

// A header announcing a 2 MiB payload, then half of it.
FloodKind halfSent() {
    std::vector<uint8_t> bytes = request_frame(0, 1, std::vector<uint8_t>(kMiB));
    testsupport::wire::set_field(bytes, testsupport::wire::kLengthAt, 2 * kMiB);
    return {"HalfSent2MiB", 1000, bytes};
}

// Echo requests to the host's service as large as its reply may be, each
// answered with a copy the flooding user never reads.
FloodKind unreadEchoReplies() {
    std::vector<uint8_t> values;
    while (values.size() + 8 <= 2 * kMiB - 1024)
        values.insert(values.end(), {1, 0, 0, 0, 7, 0, 0, 0});  // i32 7
    return {"UnreadEchoReplies", 256, request_frame(1, 1, values)};
}

// Requests for the first page of 20,000 names, 256 KiB each, never read.
FloodKind unreadListPages() {
    FloodKind kind{"UnreadListPages", 256, testsupport::wire::first_list_page_request()};
    kind.names = 20000;
    return kind;
}

// Two processes doing nothing but connect() and close().
FloodKind connectChurn() {
    FloodKind kind{"ConnectChurn", 0, {}};
    kind.churn = true;
    return kind;
}

// Four users, each holding its whole share of connections, at a descriptor
// limit that all of them together would use up.
FloodKind fourUsersAtTheDescriptorLimit() {
    FloodKind kind{"FourUsersHoldingDescriptorsAt1024", 256, {}};
    kind.users = 4;
    kind.daemonDescriptors = 1024;
    return kind;
}

// A busy flood: every connection asks again as soon as it has its reply.
FloodKind busy(const char* what, size_t users, std::vector<uint8_t> bytes, bool churn) {
    FloodKind kind{what, 256, std::move(bytes)};
    kind.users = users;
    kind.churn = churn;
    kind.pace = testsupport::Flood::Pace::Busy;
    kind.hostNames = 1000;
    return kind;
}

std::vector<uint8_t> pingRequest(uint32_t object) {
    return request_frame(object, 0x5F504E47, {});  // PING_TRANSACTION
}

// An echo of a few values, answered with their copy.
std::vector<uint8_t> smallEchoRequest() {
    std::vector<uint8_t> values;
    for (int i = 0; i < 64; ++i)
        values.insert(values.end(), {1, 0, 0, 0, 7, 0, 0, 0});  // i32 7
    return request_frame(1, 1, values);
}

// Sixteen users, each with unread echo replies just under its share: what
// all of them could hold together is far past the total.
FloodKind sixteenUsersUnderTheirShares() {
    FloodKind kind = unreadEchoReplies();
    kind.what = "SixteenUsersEachUnderItsShare";
    kind.connections = 7;
    kind.users = 16;
    return kind;
}

// Requests of 60,000 bytes, a size the heap serves, all but the last bytes
// sent: every payload is held at once until the flood closes its
// connections, and then freed in the middle of the heap.
FloodKind heapPinning(size_t users, const char* what) {
    std::vector<uint8_t> bytes = request_frame(1, 1, std::vector<uint8_t>(60000, 0));
    bytes.resize(bytes.size() - 1000);
    FloodKind kind{what, 256, bytes};
    kind.users = users;
    return kind;
}

enum class Target { Manager, Host };

struct FloodCase {
    Target target;
    FloodKind flood;
    bool addressSpaceLimited;  // the flooded daemon runs under prlimit --as=1G
};

std::string nameOf(const FloodCase& c) {
    return std::string(c.target == Target::Manager ? "Manager" : "Host") + c.flood.what +
           (c.addressSpaceLimited ? "Under1GiB" : "");
}

std::string caseName(const testing::TestParamInfo<FloodCase>& info) {
    return nameOf(info.param);
}

void PrintTo(const FloodCase& c, std::ostream* os) {
    *os << nameOf(c);
}

struct Limits {
    bool flooded;
    bool addressSpace;
    size_t descriptors;  // fewer than the largest flood opens
};

void startDaemon(const std::string& program, const std::vector<std::string>& arguments,
                 Limits limits) {
    std::vector<std::string> wrapper;
    if (limits.flooded)
        wrapper = {"prlimit", "--nofile=" + std::to_string(limits.descriptors)};
    if (limits.flooded && limits.addressSpace)
        wrapper.push_back("--as=" + std::to_string(1024 * kMiB));
    testsupport::start_daemon(program, arguments, wrapper);
}

// The owner's listing, with the host's service and its descriptor in it:
// both daemons answered, in time. Among many names, the owner checks the
// host's name and calls it instead. Returns how long it took.
std::chrono::milliseconds expectOwnerServed(const char* when, bool manyNames) {
    const auto start = std::chrono::steady_clock::now();
    if (manyNames) {
        testsupport::RunResult check = testsupport::run_program("service", {"check", "a"});
        EXPECT_EQ(check.out, "Service a: found\n") << when << ": " << check.err;
        testsupport::RunResult call = testsupport::run_program("service", {"call", "a", "3"});
        EXPECT_EQ(call.status, 0) << when << ": " << call.err;
    } else {
        testsupport::RunResult list = testsupport::run_program("service", {"list"});
        EXPECT_EQ(list.status, 0) << when << ": " << list.err;
        EXPECT_EQ(list.out, "Found 1 services:\n0\ta: [x.IA]\n") << when;
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    EXPECT_LT(took, kOwnerServedWithin) << when;
    return took;
}

// The host's arguments: names a, s1, s2... up to count, of one interface.
std::vector<std::string> hostArguments(size_t count) {
    std::vector<std::string> arguments = {"a=x.IA"};
    for (size_t i = 1; i < count; ++i)
        arguments.push_back("s" + std::to_string(i) + "=x.IA");
    return arguments;
}

// The best time of a few runs of the owner's service command, each of which
// must succeed and print a first line of firstLine.
std::chrono::milliseconds bestOwnerTime(const char* when, const std::vector<std::string>& args,
                                        const std::string& firstLine, int tries) {
    auto best = std::chrono::milliseconds::max();
    for (int i = 0; i < tries; ++i) {
        const auto start = std::chrono::steady_clock::now();
        testsupport::RunResult run = testsupport::run_program("service", args);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - start);
        EXPECT_EQ(run.status, 0) << when << ": " << run.err;
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), firstLine) << when;
        best = std::min(best, took);
    }
    return best;
}

class FloodFromAnotherUser : public testing::TestWithParam<FloodCase> {};

TEST_P(FloodFromAnotherUser, KeepsTheDaemonSmallAliveAndServing) {
    if (!testsupport::can_switch_to_nobody())
        GTEST_SKIP() << "flooding as another user needs real root (not a user namespace)";
    const FloodCase& c = GetParam();
#ifdef TARSEL_SANITIZED
    if (c.addressSpaceLimited)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit in 1 GiB of address space";
#endif
    startDaemon("servicemanager", platform_world::staleNameArguments(c.flood.names),
                {c.target == Target::Manager, c.addressSpaceLimited, c.flood.daemonDescriptors});
    startDaemon("servicehost", hostArguments(c.flood.hostNames),
                {c.target == Target::Host, c.addressSpaceLimited, c.flood.daemonDescriptors});
    const char* program = c.target == Target::Manager ? "servicemanager" : "servicehost";
    const pid_t daemon = testsupport::find_process(program);
    ASSERT_GT(daemon, 0) << program;
    const std::string address = c.target == Target::Manager
                                    ? testsupport::wire::manager_address()
                                    : testsupport::wire::process_address(daemon);

    const bool manyNames = c.flood.names > 0;
    const bool busy = c.flood.pace == testsupport::Flood::Pace::Busy;
    const std::string listed = "Found " + std::to_string(c.flood.hostNames) + " services:\n";
    const auto idleList = busy ? bestOwnerTime("idle", {"list"}, listed, kOwnerListTries)
                               : std::chrono::milliseconds(0);

    std::unique_ptr<testsupport::ConnectChurn> churn;
    std::vector<std::unique_ptr<testsupport::Flood>> floods;
    size_t fullySent = 0;
    // Churn by a user of its own, below the flooding ones.
    if (c.flood.churn) {
        churn = std::make_unique<testsupport::ConnectChurn>(
            address, 2, static_cast<uid_t>(testsupport::kNobody - (busy ? c.flood.users : 0)));
    }
    for (size_t user = 0; user < c.flood.users; ++user) {
        floods.push_back(std::make_unique<testsupport::Flood>(
            address, c.flood.connections, c.flood.bytes,
            static_cast<uid_t>(testsupport::kNobody - user), c.flood.pace));
        ASSERT_TRUE(floods.back()->wait_ready()) << floods.back()->error();
        fullySent += floods.back()->fully_sent();
    }
    std::chrono::milliseconds servedDuring;
    if (busy) {
        const auto check =
            bestOwnerTime("checked during", {"check", "a"}, "Service a: found\n", kOwnerCheckTries);
        servedDuring = bestOwnerTime("listed during", {"list"}, listed, kOwnerListTries);
        EXPECT_LT(check, kOwnerCheckWithin) << "the owner's check";
        EXPECT_LE(servedDuring, kOwnerListSlowdown * idleList + kOwnerListMargin)
            << "the owner's list, " << idleList.count() << " ms idle";
        printf("owner's check in %lld ms, list in %lld ms (%lld ms idle)\n",
               static_cast<long long>(check.count()), static_cast<long long>(servedDuring.count()),
               static_cast<long long>(idleList.count()));
    } else {
        servedDuring = expectOwnerServed("during the flood", manyNames);
    }
    const testsupport::ResidentSize during = testsupport::resident_size(daemon);
    if (churn != nullptr)
        churn->stop();
    floods.clear();
    const auto servedAfter = busy ? bestOwnerTime("listed after", {"list"}, listed, 1)
                                  : expectOwnerServed("after the flood", manyNames);
    // What the flood made the daemon hold goes back to the system soon after.
    testsupport::ResidentSize after;
    testsupport::wait_until(
        [&] {
            after = testsupport::resident_size(daemon);
            return after.now_kib < kAfterBoundKib;
        },
        kGivenBackWithin);

    printf(
        "%s: peak %zu KiB, %zu KiB during, %zu KiB after; %zu of %zu connections sent all; "
        "%zu connections churned; owner served in %lld ms during, %lld ms after\n",
        program, after.peak_kib, during.now_kib, after.now_kib, fullySent,
        c.flood.connections * c.flood.users, churn != nullptr ? churn->connections() : 0,
        static_cast<long long>(servedDuring.count()), static_cast<long long>(servedAfter.count()));
#ifdef TARSEL_SANITIZED
    GTEST_SKIP() << "a sanitizer changes the memory a daemon uses: its figures are not checked";
#endif
    EXPECT_LT(after.peak_kib, kPeakBoundKib);
    EXPECT_LT(after.now_kib, kAfterBoundKib);
}

std::vector<FloodCase> floodCases() {
    std::vector<FloodCase> cases;
    for (Target target : {Target::Manager, Target::Host}) {
        for (const FloodKind& kind : {oneByte(), halfSent(), idle()}) {
            for (bool limited : {false, true})
                cases.push_back({target, kind, limited});
        }
        cases.push_back({target, connectChurn(), false});
        cases.push_back({target, fourUsersAtTheDescriptorLimit(), false});
    }
    cases.push_back({Target::Host, unreadEchoReplies(), false});
    cases.push_back({Target::Manager, unreadListPages(), false});
    const std::vector<uint8_t> page = testsupport::wire::first_list_page_request();
    for (bool churn : {false, true}) {
        cases.push_back({Target::Manager,
                         busy(churn ? "BusyListPagesWithChurn" : "BusyListPages", 1, page, churn),
                         false});
        cases.push_back({Target::Manager,
                         busy(churn ? "BusyListPagesOf4UsersWithChurn" : "BusyListPagesOf4Users", 4,
                              page, churn),
                         false});
    }
    cases.push_back({Target::Host, busy("BusyPings", 1, pingRequest(1), false), false});
    cases.push_back({Target::Host, busy("BusyPingsOf4Users", 4, pingRequest(1), false), false});
    cases.push_back({Target::Host, busy("BusyEchoes", 1, smallEchoRequest(), false), false});
    cases.push_back({Target::Host, busy("BusyEchoesOf4Users", 4, smallEchoRequest(), true), false});
    cases.push_back({Target::Host, sixteenUsersUnderTheirShares(), false});
    for (Target target : {Target::Manager, Target::Host}) {
        cases.push_back({target, heapPinning(1, "HeapPinnedBy60000ByteRequests"), false});
        cases.push_back({target, heapPinning(4, "HeapPinnedBy60000ByteRequestsOf4Users"), false});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, FloodFromAnotherUser, testing::ValuesIn(floodCases()), caseName);

}  // namespace
