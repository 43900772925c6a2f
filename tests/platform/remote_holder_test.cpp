// A service that its own process registers and then drops, as a program
// does that hands its service to the manager and keeps no pointer of its
// own: the manager's reference keeps it served, on the driver as on the
// stand-in, and so does a client's that looked it up; once the last of them
// lets go it is freed in its process.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Tells the write end of a pipe, with one byte, that it has gone.
class ToldWhenGone : public Dropped {
public:
    explicit ToldWhenGone(int told) : mTold(told) {}

protected:
    ~ToldWhenGone() override { (void)!write(mTold, "g", 1); }

private:
    const int mTold;
};

// The next byte from fd within limit, or 0.
char nextByte(int fd, std::chrono::milliseconds limit) {
    pollfd readable{fd, POLLIN, 0};
    char byte = 0;
    if (poll(&readable, 1, static_cast<int>(limit.count())) == 1 && read(fd, &byte, 1) != 1)
        byte = 0;
    return byte;
}

// A host of its own for "d", made and dropped as above, that writes "r" to
// told once it is registered and "g" once the object has gone.
[[noreturn]] void hostDropped(int told) {
    std::unique_ptr<android::BinderServer> server;
    std::string problem;
    const android::sp<android::IServiceManager> sm = android::defaultServiceManager();
    if (sm == nullptr || android::BinderServer::create(&server) != android::OK ||
        server->listenForProcess(&problem) != android::OK)
        _exit(1);
    std::thread serving([&server] { server->serve(); });
    const android::sp<android::IBinder> kept = new android::BBinder();
    if (sm->addService(android::String16("kept"), kept) != android::OK)
        _exit(1);
    {
        const android::sp<android::IBinder> dropped = new ToldWhenGone(told);
        if (sm->addService(android::String16("d"), dropped) != android::OK)
            _exit(1);
    }
    (void)!write(told, "r", 1);
    serving.join();
    _exit(0);
}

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

// A client that looked the service up keeps it after the manager has gone,
// and it goes with the client's reference.
TEST(RemoteHolder, AClientKeepsADroppedServiceAfterTheManagerLetsGo) {
    startManager();
    int told[2];
    ASSERT_EQ(pipe(told), 0);
    // Before this process has used the platform: the child makes its own.
    const pid_t host = fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        close(told[0]);
        hostDropped(told[1]);
    }
    close(told[1]);
    EXPECT_EQ(nextByte(told[0], std::chrono::seconds(20)), 'r') << "the host did not register";

    android::sp<android::IBinder> held = checked("d");
    ASSERT_NE(held, nullptr);
    killDaemon("servicemanager");
    // Time for the host to see the manager's end, which must not end the
    // object the client holds.
    EXPECT_EQ(nextByte(told[0], std::chrono::seconds(1)), 0) << "gone with the manager";
    android::Parcel data;
    android::Parcel reply;
    EXPECT_EQ(held->transact(7, data, &reply), android::OK);
    EXPECT_EQ(reply.readInt32(), 7);

    held = nullptr;
    EXPECT_EQ(nextByte(told[0], std::chrono::seconds(20)), 'g')
        << "the service outlived the client's reference";
    kill(host, SIGKILL);
    waitpid(host, nullptr, 0);
    close(told[0]);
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
