// Hosts held still (SIGSTOP) hold the tool up for one exchange deadline each
// at most: a listing prints their lines with empty brackets and goes on, a
// call finds no service there.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>

#include <cstdio>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include <binder/ExchangeDeadline.h>
#include <testsupport/case_name.h>
#include <testsupport/proc_status.h>
#include <testsupport/process.h>
#include <testsupport/transport.h>
#include <testsupport/wire.h>
#include <utils/UniqueFd.h>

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
    // The first stopped host's listen queue filled, so that a connect to it
    // waits (on the socket stand-in).
    bool fullQueue = false;
};

using testsupport::row_printing::operator<<;

// Connections queued at address until its listen queue takes no more.
std::vector<android::UniqueFd> fillListenQueue(const std::string& address) {
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    snprintf(to.sun_path, sizeof to.sun_path, "%s", address.c_str());
    std::vector<android::UniqueFd> queued;
    for (;;) {
        android::UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!fd.valid() || connect(fd.get(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0)
            return queued;
        queued.push_back(std::move(fd));
    }
}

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
    if (row.fullQueue) {
        SKIP_ON_BINDER_DRIVER();
    }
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
    const std::vector<android::UniqueFd> queued =
        row.fullQueue ? fillListenQueue(testsupport::wire::process_address(stoppable[0]))
                      : std::vector<android::UniqueFd>();
    if (row.fullQueue) {
        ASSERT_FALSE(queued.empty());
    }

    const auto started = std::chrono::steady_clock::now();
    const testsupport::RunResult run = testsupport::run_program("service", row.args);
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.status, row.status);
    // Bounds a hang only.
    EXPECT_LT(took, android::exchangeDeadline() * row.deadlines + kMargin);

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
        // The connect waits out the deadline instead, and no query is sent.
        StoppedHosts{"ListWithAStoppedHostsQueueFull",
                     1,
                     {"list"},
                     "Found 4 services:\n0\ta: [x.IA]\n1\ts1: []\n2\tb: [x.IB]\n3\ts2: [x.IS]\n",
                     "",
                     0,
                     1,
                     true},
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
