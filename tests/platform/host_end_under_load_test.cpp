// On the kernel's binder driver: hosts that end on SIGTERM, over and over,
// while callers look their names up and call them. Once the callers have
// gone, the driver must be able to free every node the hosts served: none
// left among its dead nodes, and no count of a node below zero.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <binder/IBinder.h>
#include <binder/IServiceManager.h>
#include <binder/Parcel.h>
#include <utils/String16.h>

#include <testsupport/wait.h>

#include "driver_state.h"
#include "platform_world.h"

using namespace driver_state;
using namespace platform_world;

namespace {

constexpr int kNames = 5;
constexpr int kCallers = 6;
constexpr int kRounds = 20;

std::string hostedName(int n) {
    return "h" + std::to_string(n % kNames);
}

std::vector<std::string> hostedServices() {
    std::vector<std::string> services;
    for (int n = 0; n < kNames; ++n)
        services.push_back(hostedName(n) + "=x.IH");
    return services;
}

// Looks the host's names up and calls them until stop, counting answers;
// calls to a host that is ending fail, and are made again at once. Between
// hosts, the lookups pause a moment.
void call(int caller, const std::atomic<bool>& stop, std::atomic<int>* answered) {
    for (int n = caller; !stop.load(); ++n) {
        android::sp<android::IBinder> binder;
        manager()->checkService(android::String16(hostedName(n).c_str()), &binder);
        if (binder == nullptr) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        android::Parcel data, reply;
        data.writeInt32(n);
        if (binder->transact(7, data, &reply) == android::OK)
            answered->fetch_add(1);
    }
}

std::string shownNodes(const std::vector<Node>& nodes) {
    std::string text;
    for (const Node& node : nodes) {
        text += "node " + std::to_string(node.id) + ":";
        for (const int count : node.counts)
            text += " " + std::to_string(count);
        text += "\n";
    }
    return text;
}

}  // namespace

TEST(DriverState, HostsEndingUnderLoadLeaveNoNodeTheDriverCannotFree) {
    const std::string device = deviceWithState();
    if (device.empty())
        GTEST_SKIP() << kNoState;
    startManager();

    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller)
        callers.emplace_back(call, caller, std::cref(stop), &answered);

    std::set<int> served;
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        startHost(hostedServices());
        const pid_t host = daemonPid("servicehost");
        ASSERT_GT(host, 0);
        const int before = answered.load();
        EXPECT_TRUE(testsupport::wait_until([&] { return answered.load() >= before + 20; },
                                            std::chrono::seconds(20)))
            << "round " << round << ": the callers were not answered";
        // The driver names processes by their ids outside this test's
        // namespace: every node on the device is taken as the hosts'.
        for (const Node& node : nodes(stateOf(device)))
            served.insert(node.id);
        ASSERT_EQ(kill(host, SIGTERM), 0);
        ASSERT_TRUE(testsupport::wait_until([host] { return waitpid(host, nullptr, WNOHANG) != 0; },
                                            std::chrono::seconds(20)))
            << "round " << round << ": the host did not end";
        EXPECT_TRUE(testsupport::wait_until([] { return checked("h0") == nullptr; },
                                            std::chrono::seconds(20)))
            << "round " << round << ": the ended host's names stayed";
    }
    stop.store(true);
    for (std::thread& caller : callers)
        caller.join();

    // The callers' references have gone with them; the manager's, with each
    // host's death. A node of the hosts' still dead then is one no count
    // will ever free.
    const auto heldStill = [&served] {
        std::vector<Node> held;
        for (const Node& node : deadNodes()) {
            if (served.count(node.id) != 0)
                held.push_back(node);
        }
        return held;
    };
    testsupport::wait_until([&] { return heldStill().empty(); }, std::chrono::seconds(10));
    EXPECT_EQ(shownNodes(heldStill()), "") << "(hs hw ls lw is iw tr)";
    std::vector<Node> belowZero;
    for (const Node& node : nodes(stateOf(device))) {
        for (const int count : node.counts) {
            if (count < 0) {
                belowZero.push_back(node);
                break;
            }
        }
    }
    EXPECT_EQ(shownNodes(belowZero), "") << "(hs hw ls lw is iw tr)";
}
