// Many callers at once, from threads of this process and from processes of
// the service tool, against the manager and a host that serve on several
// threads where the transport gives them some (the driver's loopers): each
// caller gets its own answer, the host's record keeps every call as one
// line, and a host killed while it is called leaves no name behind. On the
// driver, its debugfs state shows the loopers the daemons started, and no
// reference left once the callers and the host are gone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <binder/Binder.h>
#include <binder/BinderServer.h>
#include <binder/IBinder.h>
#include <binder/IServiceManager.h>
#include <binder/Parcel.h>
#include <utils/String16.h>

#include <testsupport/process.h>
#include <testsupport/skip_reason.h>
#include <testsupport/wait.h>
#include <testsupport/wire.h>

#include "driver_state.h"
#include "platform_world.h"

using namespace platform_world;
using android::Parcel;
using android::String16;

namespace {

constexpr int kServices = 4;
constexpr int kCallerThreads = 6;
constexpr int kCallsPerThread = 40;
constexpr int kToolThreads = 3;
constexpr int kToolRunsPerThread = 4;

std::string serviceName(int n) {
    return "s" + std::to_string(n % kServices);
}

std::vector<std::string> hostedServices() {
    std::vector<std::string> services;
    for (int n = 0; n < kServices; ++n)
        services.push_back(serviceName(n) + "=x.IS");
    return services;
}

// Looks up a service and calls it with values of this caller's own; the
// host echoes the code, then the values. Returns the record line the call
// leaves.
std::string callFromThread(int caller, int call) {
    const std::string name = serviceName(caller + call);
    android::sp<android::IBinder> binder = checked(name);
    EXPECT_NE(binder, nullptr) << name;
    if (binder == nullptr)
        return std::string();
    const uint32_t code = 100 + static_cast<uint32_t>(caller);
    Parcel data, reply;
    data.writeInt32(caller);
    data.writeInt32(call);
    EXPECT_EQ(binder->transact(code, data, &reply), android::OK) << name;
    EXPECT_EQ(reply.readInt32(), static_cast<int32_t>(code));
    EXPECT_EQ(reply.readInt32(), caller);
    EXPECT_EQ(reply.readInt32(), call);
    return name + " " + std::to_string(code) + " Parcel(i32 " + std::to_string(caller) + ", i32 " +
           std::to_string(call) + ")";
}

// One run of `service call`; returns the record lines it leaves.
std::vector<std::string> callFromTool(int caller, int run) {
    const std::string name = serviceName(caller);
    const std::string values = ", i32 " + std::to_string(caller) + ", i32 " + std::to_string(run);
    const testsupport::RunResult result = testsupport::run_program(
        "service", {"call", name, "7", "i32", std::to_string(caller), "i32", std::to_string(run)});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Result: Parcel(i32 7, token \"x.IS\"" + values + ")\n");
    return {name + " " + std::to_string(testsupport::wire::kDescriptorQuery) + " Parcel()",
            name + " 7 Parcel(token \"x.IS\"" + values + ")"};
}

std::vector<std::string> sortedLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Calls from every caller thread and tool run at once, each answer checked;
// returns the record lines they leave.
std::vector<std::string> callAllAtOnce() {
    std::vector<std::vector<std::string>> left(kCallerThreads + kToolThreads);
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallerThreads; ++caller) {
        callers.emplace_back([caller, &left] {
            for (int call = 0; call < kCallsPerThread; ++call)
                left[caller].push_back(callFromThread(caller, call));
        });
    }
    for (int tool = 0; tool < kToolThreads; ++tool) {
        callers.emplace_back([tool, &left] {
            for (int run = 0; run < kToolRunsPerThread; ++run) {
                for (std::string& line : callFromTool(tool, run))
                    left[kCallerThreads + tool].push_back(std::move(line));
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    std::vector<std::string> lines;
    for (const std::vector<std::string>& some : left)
        lines.insert(lines.end(), some.begin(), some.end());
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Answers the descriptor query with x.IMine, every other call with its code.
class Mine : public android::BBinder {
protected:
    android::status_t onTransact(uint32_t code, const Parcel&, Parcel* reply, uint32_t) override {
        if (code == INTERFACE_TRANSACTION)
            return reply->writeString16(String16("x.IMine"));
        return reply->writeInt32(static_cast<int32_t>(code));
    }
};

}  // namespace

TEST(Concurrency, ManyCallersFromThreadsAndProcessesEachGetTheirOwnAnswer) {
    startManager();
    const std::string record = testing::TempDir() + "storm-" + std::to_string(getpid());
    std::vector<std::string> arguments = {"--record", record};
    for (const std::string& service : hostedServices())
        arguments.push_back(service);
    startHost(arguments);
    const std::vector<std::string> expected = callAllAtOnce();
    // Every call once, each line whole.
    EXPECT_EQ(sortedLines(record), expected);
    unlink(record.c_str());
}

TEST(Concurrency, AHostKilledWhileCalledLeavesNoNameAndTheManagerAnswering) {
    startManager();
    startHost(hostedServices());

    std::atomic<bool> stop{false};
    std::atomic<int> answered{0};
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallerThreads; ++caller) {
        callers.emplace_back([caller, &stop, &answered] {
            for (int call = 0; !stop.load(); ++call) {
                const std::string name = serviceName(caller + call);
                android::sp<android::IBinder> binder = checked(name);
                if (binder == nullptr)
                    continue;
                Parcel data, reply;
                data.writeInt32(call);
                // Once the host is gone a call fails; it never answers wrong.
                if (binder->transact(7, data, &reply) != android::OK)
                    continue;
                EXPECT_EQ(reply.readInt32(), 7) << name;
                EXPECT_EQ(reply.readInt32(), call) << name;
                answered.fetch_add(1);
            }
        });
    }
    EXPECT_TRUE(testsupport::wait_until([&answered] { return answered.load() >= 50; },
                                        std::chrono::seconds(20)))
        << "the callers were not answered";
    killDaemon("servicehost");
    EXPECT_TRUE(
        testsupport::wait_until([] { return listedNames().empty(); }, std::chrono::seconds(20)))
        << "the dead host's names stayed";
    stop.store(true);
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(listedNames(), std::vector<std::string>{});
    EXPECT_EQ(checked("s0"), nullptr);
}

TEST(DriverState, ServingDaemonsRunLoopersAndHoldNoReferenceAfterAStorm) {
    const std::string device = driver_state::deviceWithState();
    if (device.empty())
        TARSEL_SKIP(kBinderDriver, driver_state::kNoState);
    startManager();
    startHost(hostedServices());
    callAllAtOnce();

    // The manager and the host: each serves from its loop's thread (entered)
    // and from loopers the driver asked for (registered), none of them gone.
    using driver_state::kEntered;
    using driver_state::kExited;
    using driver_state::kRegistered;
    std::vector<std::string> state = driver_state::stateOf(device);
    int serving = 0;
    for (const std::vector<unsigned>& threads : driver_state::looperStates(state)) {
        if (std::none_of(threads.begin(), threads.end(),
                         [](unsigned flags) { return (flags & kEntered) != 0; }))
            continue;
        ++serving;
        EXPECT_TRUE(std::any_of(threads.begin(), threads.end(), [](unsigned flags) {
            return (flags & kRegistered) != 0 && (flags & kExited) == 0;
        })) << driver_state::shown(state);
    }
    EXPECT_EQ(serving, 2) << driver_state::shown(state);

    killDaemon("servicehost");
    ASSERT_TRUE(
        testsupport::wait_until([] { return listedNames().empty(); }, std::chrono::seconds(20)));
    // One more call gives back the buffer of the last reply, which held a
    // handle until then.
    ASSERT_EQ(listedNames(), std::vector<std::string>{});
    state = driver_state::stateOf(device);
    EXPECT_EQ(driver_state::references(state), std::vector<std::string>{})
        << driver_state::shown(state);
}

// Calls keep coming while this process's server stops: serve() returns, the
// calls made meanwhile end answered or failed, and those made later fail
// rather than wait for a loop that has gone.
TEST(Concurrency, StopEndsServingWhileCallsArriveAndLaterCallsFail) {
    if (android::BinderServer::transportDescription().empty())
        TARSEL_SKIP(kBinderDriver,
                    "on the socket stand-in, a server that has stopped accepts no caller");
    startManager();
    std::unique_ptr<android::BinderServer> server;
    std::string problem;
    ASSERT_EQ(android::BinderServer::create(&server), android::OK);
    ASSERT_EQ(server->listenForProcess(&problem), android::OK) << problem;
    std::atomic<bool> served{false};
    std::thread serving([&server, &served] {
        EXPECT_EQ(server->serve(), android::OK);
        served.store(true);
    });
    android::sp<android::IBinder> mine = new Mine;
    ASSERT_EQ(manager()->addService(String16("mine"), mine), android::OK);

    std::atomic<int> answered{0};
    std::vector<std::thread> callers;
    for (int tool = 0; tool < kToolThreads; ++tool) {
        callers.emplace_back([&answered] {
            for (int run = 0; run < kToolRunsPerThread; ++run) {
                const testsupport::RunResult call =
                    testsupport::run_program("service", {"call", "mine", "7"});
                if (call.status == 0) {
                    EXPECT_EQ(call.out, "Result: Parcel(i32 7)\n");
                    answered.fetch_add(1);
                }
            }
        });
    }
    EXPECT_TRUE(testsupport::wait_until([&answered] { return answered.load() >= kToolThreads; },
                                        std::chrono::seconds(20)));
    server->stop();
    EXPECT_TRUE(
        testsupport::wait_until([&served] { return served.load(); }, std::chrono::seconds(20)))
        << "serve() went on after stop()";
    for (std::thread& caller : callers)
        caller.join();
    serving.join();

    const testsupport::RunResult late = testsupport::run_program("service", {"call", "mine", "7"});
    EXPECT_NE(late.status, 0) << late.out;
    EXPECT_EQ(late.out, "");
}
