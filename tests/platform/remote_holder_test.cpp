// A service that its own process registers and then drops, as a program
// does that hands its service to the manager and keeps no pointer of its
// own: the manager's reference keeps it served, on the driver as on the
// stand-in, and once the manager lets go it is freed in its process.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <binder/Binder.h>
#include <binder/BinderServer.h>
#include <binder/IBinder.h>
#include <binder/IServiceManager.h>
#include <binder/Parcel.h>
#include <testsupport/case_name.h>
#include <testsupport/process.h>
#include <testsupport/wait.h>
#include <utils/String16.h>

#include "platform_world.h"

using namespace platform_world;

namespace {

// Answers the descriptor query with x.IDropped and every other call with its
// code; counts the objects of its kind alive.
class Dropped : public android::BBinder {
public:
    static std::atomic<int> alive;

    Dropped() { ++alive; }

protected:
    ~Dropped() override { --alive; }
    android::status_t onTransact(uint32_t code, const android::Parcel&, android::Parcel* reply,
                                 uint32_t) override {
        if (code == INTERFACE_TRANSACTION)
            return reply->writeString16(android::String16("x.IDropped"));
        return reply->writeInt32(static_cast<int32_t>(code));
    }
};

std::atomic<int> Dropped::alive{0};

struct LettingGo {
    const char* name;
    // Makes the manager let go of the binder registered as "d".
    std::function<void()> letGo;
};

using testsupport::row_printing::operator<<;

class RemoteHolder : public testing::TestWithParam<LettingGo> {};

TEST_P(RemoteHolder, ServesADroppedServiceUntilTheManagerLetsGo) {
    startManager();
    std::unique_ptr<android::BinderServer> server;
    std::string problem;
    ASSERT_EQ(android::BinderServer::create(&server), android::OK);
    ASSERT_EQ(server->listenForProcess(&problem), android::OK) << problem;
    std::thread serving([&server] { server->serve(); });

    // Kept here, and registered first: the one the manager watches this
    // process's end through.
    const android::sp<android::IBinder> kept = new android::BBinder();
    EXPECT_EQ(manager()->addService(android::String16("kept"), kept), android::OK);
    const int before = Dropped::alive.load();
    {
        const android::sp<android::IBinder> dropped = new Dropped();
        EXPECT_EQ(manager()->addService(android::String16("d"), dropped), android::OK);
    }

    const testsupport::RunResult list = testsupport::run_program("service", {"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    EXPECT_NE(list.out.find("\td: [x.IDropped]\n"), std::string::npos) << list.out;
    const testsupport::RunResult call =
        testsupport::run_program("service", {"call", "d", "7", "i32", "1"});
    EXPECT_EQ(call.status, 0) << call.err;
    EXPECT_EQ(call.out, "Result: Parcel(i32 7)\n");
    EXPECT_EQ(Dropped::alive.load(), before + 1);

    GetParam().letGo();
    EXPECT_TRUE(testsupport::wait_until([before] { return Dropped::alive.load() == before; },
                                        std::chrono::seconds(20)))
        << "the service outlived the manager's reference, " << Dropped::alive.load()
        << " objects alive where there were " << before;
    server->stop();
    serving.join();
}

// The name registered again for another binder of the process, and the
// manager's end, which lets go of everything it held.
INSTANTIATE_TEST_SUITE_P(
    Table, RemoteHolder,
    testing::Values(LettingGo{"NameRegisteredAgain",
                              [] {
                                  static const android::sp<android::IBinder> replacement =
                                      new android::BBinder();
                                  EXPECT_EQ(
                                      manager()->addService(android::String16("d"), replacement),
                                      android::OK);
                              }},
                    LettingGo{"ManagerExits", [] { killDaemon("servicemanager"); }}),
    testsupport::case_name);

}  // namespace
