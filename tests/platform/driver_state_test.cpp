// On the kernel's binder driver: what the driver itself holds once clients
// have looked services up and dropped them, and their host has exited. Its
// debugfs state lists every reference a process holds; none may be left.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

#include "driver_state.h"
#include "platform_world.h"

using namespace driver_state;
using namespace platform_world;

namespace {

// Answers every call with its code, the descriptor query with x.IHeld, and
// says when it has gone.
class Counted : public android::BBinder {
public:
    explicit Counted(std::atomic<bool>* gone) : mGone(gone) {}

protected:
    ~Counted() override { mGone->store(true); }
    android::status_t onTransact(uint32_t code, const android::Parcel&, android::Parcel* reply,
                                 uint32_t) override {
        if (code == INTERFACE_TRANSACTION)
            return reply->writeString16(android::String16("x.IHeld"));
        return reply->writeInt32(static_cast<int32_t>(code));
    }

private:
    std::atomic<bool>* const mGone;
};

}  // namespace

TEST(DriverState, HoldsNoReferenceAfterLookupsDropsAndTheHostsEnd) {
    const std::string name = deviceWithState();
    if (name.empty())
        TARSEL_SKIP(kBinderDriver, kNoState);

    startManager();
    startHost({"a=x.IA", "b=x.IB", "c=x.IC"});
    for (int round = 0; round < 100; ++round) {
        for (const char* service : {"a", "b", "c"}) {
            android::sp<android::IBinder> binder = checked(service);
            ASSERT_NE(binder, nullptr) << service;
            android::Parcel data, reply;
            ASSERT_EQ(binder->transact(android::IBinder::INTERFACE_TRANSACTION, data, &reply),
                      android::OK);
        }
    }
    killDaemon("servicehost");
    ASSERT_TRUE(
        testsupport::wait_until([] { return listedNames().empty(); }, std::chrono::seconds(20)));
    // One more call gives back the buffer of the last reply, which held a
    // handle until then.
    ASSERT_EQ(listedNames(), std::vector<std::string>{});

    const std::vector<std::string> state = stateOf(name);
    ASSERT_FALSE(state.empty()) << "no process of " << name << " in the driver's state";
    EXPECT_EQ(references(state), std::vector<std::string>{}) << shown(state);
}

// An object handed to another process lives while the driver holds
// references to it for that process, though no holder is left here, and
// goes once the last of them has.
TEST(DriverState, KeepsAnObjectWhileAnotherProcessHoldsIt) {
    const std::string name = deviceWithState();
    if (name.empty())
        TARSEL_SKIP(kBinderDriver, kNoState);
    startManager();
    std::unique_ptr<android::BinderServer> server;
    std::string problem;
    ASSERT_EQ(android::BinderServer::create(&server), android::OK);
    ASSERT_EQ(server->listenForProcess(&problem), android::OK) << problem;
    std::thread serving([&server] { server->serve(); });

    std::atomic<bool> gone{false};
    {
        android::sp<android::IBinder> object = new Counted(&gone);
        EXPECT_EQ(manager()->addService(android::String16("held"), object), android::OK);
    }
    // The manager's handle is all that keeps it.
    EXPECT_FALSE(gone.load());
    const testsupport::RunResult call = testsupport::run_program("service", {"call", "held", "7"});
    EXPECT_EQ(call.status, 0) << call.err;
    EXPECT_EQ(call.out, "Result: Parcel(i32 7)\n");

    killDaemon("servicemanager");
    EXPECT_TRUE(testsupport::wait_until([&gone] { return gone.load(); }, std::chrono::seconds(20)))
        << "the object outlived every reference to it";
    const std::vector<std::string> state = stateOf(name);
    EXPECT_EQ(references(state), std::vector<std::string>{}) << shown(state);
    server->stop();
    serving.join();
}
