// A client talks to a serving process only when the process answering at
// its address is the one its binder names.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <binder/Parcel.h>
#include <testsupport/transport.h>
#include <testsupport/wire.h>
#include <utils/String16.h>

#include "platform_world.h"

using namespace platform_world;
namespace wire = testsupport::wire;

namespace {

// The host dies; this process takes its address and would answer every
// call with success. The proxy must treat it as the host's absence.
TEST(Impostor, AtADeadHostsAddressIsNotCalled) {
    SKIP_ON_BINDER_DRIVER();
    startManager();
    startHost({"a=x.IA"});
    const pid_t host = daemonPid("servicehost");
    ASSERT_GT(host, 0);
    android::sp<android::IBinder> a = checked("a");
    ASSERT_NE(a, nullptr);
    killDaemon("servicehost");

    const std::string address = wire::process_address(host);
    unlink(address.c_str());
    const int listener = wire::listen_at(address);
    ASSERT_GE(listener, 0);
    std::atomic<bool> called{false};
    std::thread impostor([&] {
        const int fd = accept(listener, nullptr, nullptr);
        if (fd < 0)
            return;
        uint8_t header[wire::kHeaderSize];
        if (wire::read_exactly(fd, header, sizeof header)) {
            called = true;
            const std::vector<uint8_t> reply = wire::reply_frame(0, {});
            [[maybe_unused]] ssize_t ignored = send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
        close(fd);
    });
    android::Parcel data, reply;
    EXPECT_EQ(a->transact(1, data, &reply), android::DEAD_OBJECT);
    // Wakes the impostor's accept when no one connected.
    shutdown(listener, SHUT_RDWR);
    impostor.join();
    close(listener);
    EXPECT_FALSE(called.load());
}

}  // namespace
