// Hosts held still (SIGSTOP) hold the tool up for one exchange deadline each
// at most: a listing prints their lines with empty brackets and goes on, a
// call finds no service there.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <binder/ExchangeDeadline.h>
#include <testsupport/case_name.h>
#include <testsupport/proc_status.h>
#include <testsupport/process.h>

#include "platform_world.h"

using namespace platform_world;

namespace {

// Beyond the deadlines: a loaded machine's (or an emulated guest's) start
// of the tool and the daemons' answers.
constexpr auto kMargin = std::chrono::seconds(10);

struct StoppedHosts {
    const char* name;
    size_t stopped;  // of the hosts of s1 and s2, in that order
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
    // The exchanges with a stopped host that each may wait out.
    size_t deadlines;
};

using testsupport::row_printing::operator<<;

// The host started last: the one servicehost not among before.
pid_t startedHost(const std::vector<std::string>& services) {
    const std::vector<pid_t> before = testsupport::find_processes("servicehost");
    startHost(services);
    for (const pid_t pid : testsupport::find_processes("servicehost")) {
        if (std::find(before.begin(), before.end(), pid) == before.end())
            return pid;
    }
    return -1;
}

class StoppedHost : public testing::TestWithParam<StoppedHosts> {};

TEST_P(StoppedHost, HoldsTheToolUpForOneDeadlineAtMost) {
    const StoppedHosts& row = GetParam();
    startManager();
    // Hosts in listing order, one service each.
    std::vector<pid_t> stoppable;
    ASSERT_GT(startedHost({"a=x.IA"}), 0);
    stoppable.push_back(startedHost({"s1=x.IS"}));
    ASSERT_GT(startedHost({"b=x.IB"}), 0);
    stoppable.push_back(startedHost({"s2=x.IS"}));
    for (size_t i = 0; i < row.stopped; ++i) {
        ASSERT_GT(stoppable[i], 0);
        ASSERT_EQ(kill(stoppable[i], SIGSTOP), 0);
    }

    const auto started = std::chrono::steady_clock::now();
    const testsupport::RunResult run = testsupport::run_program("service", row.args);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.status, row.status);
    // Bounds a hang only.
    EXPECT_LT(took, android::kExchangeDeadline * row.deadlines + kMargin);

    for (size_t i = 0; i < row.stopped; ++i)
        kill(stoppable[i], SIGCONT);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StoppedHost,
    testing::Values(
        StoppedHosts{"ListWithOneStoppedHost",
                     1,
                     {"list"},
                     "Found 4 services:\n0\ta: [x.IA]\n1\ts1: []\n2\tb: [x.IB]\n3\ts2: [x.IS]\n",
                     "",
                     0,
                     1},
        StoppedHosts{"ListWithTwoStoppedHosts",
                     2,
                     {"list"},
                     "Found 4 services:\n0\ta: [x.IA]\n1\ts1: []\n2\tb: [x.IB]\n3\ts2: []\n",
                     "",
                     0,
                     2},
        // The manager answers for the host: nothing waits on it.
        StoppedHosts{"CheckOfAStoppedHost", 1, {"check", "s1"}, "Service s1: found\n", "", 0, 0},
        // Its descriptor query fails as a failing one does, and nothing is
        // sent after it.
        StoppedHosts{"CallOfAStoppedHost",
                     1,
                     {"call", "s1", "1", "i32", "5"},
                     "",
                     "service: Service s1 does not exist\n",
                     10,
                     1}),
    testsupport::case_name);

}  // namespace
