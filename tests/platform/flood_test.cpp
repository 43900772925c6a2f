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

#include <binder/ConnectionLimits.h>
#include <testsupport/daemons.h>
#include <testsupport/flood_catalogue.h>
#include <testsupport/proc_status.h>
#include <testsupport/process.h>
#include <testsupport/skip_reason.h>
#include <testsupport/transport.h>
#include <testsupport/users.h>
#include <testsupport/wait.h>
#include <testsupport/wire.h>

#include "platform_world.h"

namespace {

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
// And takes in a flood's requests within a second or two: far more on a
// machine where it could not, whatever the load.
constexpr auto kTakenInWithin = std::chrono::seconds(20);

// Under a busy flood, or beside the processes of a registrant flood, the
// owner's check takes a few milliseconds, and under a busy flood its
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

using testsupport::FloodKind;

enum class Target { Manager, Host };

struct FloodCase {
    Target target;
    FloodKind flood;
    bool addressSpaceLimited;  // the flooded daemon runs under prlimit --as=1G
};

std::string nameOf(const FloodCase& c) {
    return std::string(c.target == Target::Manager ? "Manager" : "Host") + c.flood.name +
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
    SKIP_ON_BINDER_DRIVER();
    if (!testsupport::can_switch_to_nobody())
        TARSEL_SKIP(kRealRoot, "flooding as another user, whom a user namespace does not map");
    const FloodCase& c = GetParam();
#ifdef TARSEL_SANITIZED
    if (c.addressSpaceLimited)
        TARSEL_SKIP(kUnsanitized,
                    "a sanitizer's shadow memory does not fit in 1 GiB of address space");
#endif
    std::vector<std::string> managerArguments = platform_world::staleNameArguments(c.flood.names);
    if (c.flood.registering)
        managerArguments.insert(managerArguments.end(),
                                {"--allow-uid", std::to_string(testsupport::kNobody)});
    startDaemon("servicemanager", managerArguments,
                {c.target == Target::Manager, c.addressSpaceLimited, c.flood.daemonDescriptors});
    startDaemon("servicehost", hostArguments(c.flood.hostNames),
                {c.target == Target::Host, c.addressSpaceLimited, c.flood.daemonDescriptors});
    const char* program = c.target == Target::Manager ? "servicemanager" : "servicehost";
    const pid_t daemon = testsupport::find_process(program);
    ASSERT_GT(daemon, 0) << program;
    const std::string address = c.target == Target::Manager
                                    ? testsupport::wire::manager_address()
                                    : testsupport::wire::process_address(daemon);

    // Among many names, the registrants' too, the owner checks and calls
    // its own.
    const bool manyNames = c.flood.names > 0 || c.flood.registering;
    const bool busy = c.flood.pace == testsupport::Flood::Pace::Busy;
    const std::string listed = "Found " + std::to_string(c.flood.hostNames) + " services:\n";
    const auto idleList = busy ? bestOwnerTime("idle", {"list"}, listed, kOwnerListTries)
                               : std::chrono::milliseconds(0);

    const size_t beforeKib = testsupport::resident_size(daemon).now_kib;
    testsupport::KindFlood flood(address, c.flood);
    ASSERT_TRUE(flood.start()) << flood.error();
    // A flood sent is not yet one taken in: the daemon reads it in turns.
    if (c.flood.heldBytes > 0) {
        const size_t heldKib = beforeKib + c.flood.heldBytes / 1024;
        size_t nowKib = 0;
        testsupport::wait_until(
            [&] {
                nowKib = testsupport::resident_size(daemon).now_kib;
                return nowKib >= heldKib;
            },
            kTakenInWithin);
        EXPECT_GE(nowKib, heldKib)
            << "KiB the daemon holds with the flood, " << beforeKib << " KiB before it";
    }
    if (c.flood.registering) {
        // The user's share, not the manager's descriptors, ran out: the
        // owner's new host still registers.
        EXPECT_GT(flood.fully_sent(), 0u);
        EXPECT_LE(flood.fully_sent(), android::ConnectionLimits().connectionsPerUser);
        platform_world::startHost({"b=x.IB"});
        EXPECT_EQ(testsupport::run_program("service", {"check", "b"}).out, "Service b: found\n");
    }
    std::chrono::milliseconds servedDuring;
    std::chrono::milliseconds check(0);
    if (busy || c.flood.registering) {
        check =
            bestOwnerTime("checked during", {"check", "a"}, "Service a: found\n", kOwnerCheckTries);
        EXPECT_LT(check, kOwnerCheckWithin) << "the owner's check";
        printf("owner's check in %lld ms\n", static_cast<long long>(check.count()));
    }
    if (busy) {
        servedDuring = bestOwnerTime("listed during", {"list"}, listed, kOwnerListTries);
        EXPECT_LE(servedDuring, kOwnerListSlowdown * idleList + kOwnerListMargin)
            << "the owner's list, " << idleList.count() << " ms idle";
        printf("owner's list in %lld ms (%lld ms idle)\n",
               static_cast<long long>(servedDuring.count()),
               static_cast<long long>(idleList.count()));
    } else {
        servedDuring = expectOwnerServed("during the flood", manyNames);
    }
    const testsupport::ResidentSize during = testsupport::resident_size(daemon);
    flood.stop();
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
        program, after.peak_kib, during.now_kib, after.now_kib, flood.fully_sent(),
        c.flood.connections * c.flood.users, flood.churned(),
        static_cast<long long>(servedDuring.count()), static_cast<long long>(servedAfter.count()));
#ifdef TARSEL_SANITIZED
    TARSEL_SKIP(kUnsanitized,
                "a sanitizer changes the memory a daemon uses: its figures are not checked");
#endif
    EXPECT_LT(after.peak_kib, kPeakBoundKib);
    EXPECT_LT(after.now_kib, kAfterBoundKib);
}

std::vector<FloodCase> floodCases() {
    std::vector<FloodCase> cases;
    for (Target target : {Target::Manager, Target::Host}) {
        for (const FloodKind& kind :
             {testsupport::one_byte_each(), testsupport::half_sent_largest_requests(),
              testsupport::idle_past_the_descriptor_limit()}) {
            for (bool limited : {false, true})
                cases.push_back({target, kind, limited});
        }
        cases.push_back({target, testsupport::connect_churn(), false});
        cases.push_back({target, testsupport::four_users_at_the_descriptor_limit(), false});
    }
    cases.push_back({Target::Host, testsupport::unread_echo_replies(), false});
    cases.push_back({Target::Manager, testsupport::unread_list_pages(), false});
    for (bool churn : {false, true}) {
        for (size_t users : {1, 4})
            cases.push_back({Target::Manager, testsupport::busy_list_pages(users, churn), false});
    }
    for (bool churn : {false, true}) {
        for (size_t users : {1, 4}) {
            cases.push_back({Target::Host, testsupport::busy_pings(users, churn), false});
            cases.push_back({Target::Host, testsupport::busy_echoes(users, churn), false});
        }
    }
    cases.push_back({Target::Host, testsupport::unread_echo_replies_of_sixteen_users(), false});
    for (Target target : {Target::Manager, Target::Host}) {
        for (size_t users : {1, 4, 16})
            cases.push_back({target, testsupport::heap_pinning_requests(users), false});
    }
    cases.push_back({Target::Manager, testsupport::registrant_processes(), false});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, FloodFromAnotherUser, testing::ValuesIn(floodCases()), caseName);

}  // namespace
