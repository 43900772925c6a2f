#include <gtest/gtest.h>

#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <binder/ConnectionLimits.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <testsupport/case_name.h>
#include <testsupport/daemons.h>
#include <testsupport/wire.h>
#include <utils/UniqueFd.h>

#include "platform_world.h"

using namespace platform_world;
using testsupport::wire::request_frame;
using testsupport::wire::with_field;
namespace wire = testsupport::wire;
namespace protocol = android::service_manager_protocol;

namespace {

struct Hostile {
    const char* name;
    std::vector<uint8_t> bytes;
    bool answered;  // a reply (with an error status) rather than a dropped connection
    // Descriptors passed with the bytes: more than the daemon takes, so that
    // the control message it receives is cut short.
    size_t passing = 0;
};

std::vector<uint8_t> withLength(const std::vector<uint8_t>& frame, uint32_t length) {
    return with_field(frame, testsupport::wire::kLengthAt, length);
}

using testsupport::row_printing::operator<<;

class HostilePeer : public testing::TestWithParam<Hostile> {};

// Whatever one client sends, the manager goes on serving the others.
TEST_P(HostilePeer, LeavesTheManagerServing) {
    startManager();
    startHost({"a=x.IA"});
    {
        RawPeer peer;
        ASSERT_TRUE(peer.connected());
        if (GetParam().passing > 0) {
            peer.sendPassing(GetParam().bytes, GetParam().passing);
        } else {
            peer.send(GetParam().bytes);
        }
        int32_t status = 0;
        if (GetParam().answered) {
            ASSERT_TRUE(peer.readReplyStatus(&status)) << GetParam().name;
            EXPECT_NE(status, 0);
        } else {
            EXPECT_FALSE(peer.readReplyStatus(&status)) << GetParam().name;
        }
    }
    EXPECT_EQ(listedNames(), std::vector<std::string>{"a"}) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, HostilePeer,
    testing::Values(
        Hostile{"garbage", std::vector<uint8_t>(64, 0xAB), false},
        Hostile{"a reply where a request belongs",
                with_field(request_frame(0, 2, {}), testsupport::wire::kKindAt,
                           testsupport::wire::kReply),
                false},
        Hostile{"a huge announced length", withLength(request_frame(0, 2, {}), 0xFFFFFFF0u), false},
        Hostile{"a length just over the transport's limit",
                withLength(request_frame(0, 2, {}), android::kMaxPayloadSize + 1), false},
        Hostile{"a length just over the manager's limit",
                withLength(request_frame(0, 2, {}), protocol::kMaxRequestSize + 1), false},
        Hostile{"the largest request the manager takes",
                request_frame(0, 0x777, std::vector<uint8_t>(protocol::kMaxRequestSize)), true},
        Hostile{"a mistyped payload", request_frame(0, 1, {1, 0, 0, 0, 5, 0, 0, 0}), true},
        Hostile{"a malformed payload", request_frame(0, 1, {2, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F}),
                true},
        Hostile{"an unknown object", request_frame(12345, 1, {}), true},
        Hostile{"an unknown code", request_frame(0, 0x777, {}), true},
        Hostile{"a request with descriptors attached", testsupport::wire::first_list_page_request(),
                false, 4}),
    testsupport::described_name);

TEST(HostilePeer, TruncatedRequestsFromClosedPeersAreForgotten) {
    startManager();
    for (size_t cut : {size_t(3), size_t(27), size_t(30)}) {
        RawPeer peer;
        std::vector<uint8_t> frame = request_frame(0, 1, {2, 0, 0, 0, 1, 0, 0, 0, 'a', 0, 0, 0});
        frame.resize(cut);
        peer.send(frame);
    }
    EXPECT_TRUE(listedNames().empty());
}

// A request started and never finished is dropped with its connection once
// its time is up; a connection that has started nothing is kept. The
// manager's deadline is short here, so that the drops come long before the
// default deadline would.
TEST(HostilePeer, UnfinishedRequestsAreDroppedInTime) {
    startManager({"--request-deadline", "100"});
    const std::vector<uint8_t> list = testsupport::wire::first_list_page_request();
    std::vector<uint8_t> halfPayload = request_frame(0, 1, std::vector<uint8_t>(1000));
    halfPayload.resize(halfPayload.size() - 500);
    RawPeer idle, shortHeader, shortPayload;
    ASSERT_TRUE(idle.connected() && shortHeader.connected() && shortPayload.connected());
    shortHeader.send(std::vector<uint8_t>(list.begin(), list.begin() + 5));
    shortPayload.send(halfPayload);
    const auto sent = std::chrono::steady_clock::now();
    for (RawPeer* unfinished : {&shortHeader, &shortPayload}) {
        int32_t status = 0;
        EXPECT_FALSE(unfinished->readReplyStatus(&status)) << "a reply to an unfinished request";
    }
    // Generous for a loaded machine, and still short of the default 5 s.
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3));
    idle.send(list);
    int32_t status = -1;
    ASSERT_TRUE(idle.readReplyStatus(&status));
    EXPECT_EQ(status, 0);
}

// The deadline runs from a request's first byte: one that keeps coming, a
// byte at a time, but takes longer than that in all is dropped all the same.
TEST(HostilePeer, ATrickledRequestIsDroppedAtItsDeadline) {
    startManager({"--request-deadline", "100"});
    const android::UniqueFd peer(wire::connect_to(wire::manager_address()));
    ASSERT_TRUE(peer.valid());
    // The first page of the listing, whose bytes take 700 ms or more to send.
    const std::vector<uint8_t> list = testsupport::wire::first_list_page_request();
    for (const uint8_t byte : list) {
        if (send(peer.get(), &byte, 1, MSG_NOSIGNAL) != 1)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::vector<uint8_t> reply;
    EXPECT_FALSE(wire::read_frame(peer.get(), &reply)) << "a reply to a request past its deadline";
    EXPECT_TRUE(listedNames().empty());
}

// Clients that send requests and never read the replies hold up no one:
// each one's reply waits in its own buffer.
TEST(StalledPeers, DoNotStallOthers) {
    startManager();
    startHost({"a=x.IA"});
    std::vector<uint8_t> burst;
    for (int i = 0; i < 20000; ++i) {
        const std::vector<uint8_t> list = request_frame(0, 2, {});
        burst.insert(burst.end(), list.begin(), list.end());
    }
    std::vector<std::unique_ptr<RawPeer>> stalled;
    for (int i = 0; i < 1000; ++i) {
        stalled.push_back(std::make_unique<RawPeer>());
        ASSERT_TRUE(stalled.back()->connected());
    }
    // One peer fills its socket: its replies back up and it is read no more.
    EXPECT_TRUE(stalled.front()->sendUntilFull(burst));
    EXPECT_EQ(listedNames(), std::vector<std::string>{"a"});
}

// More clients than the manager has descriptors: it neither spins nor dies,
// and serves again once they go.
TEST(DescriptorFlood, IsSurvived) {
    testsupport::start_daemon("servicemanager", {}, {"prlimit", "--nofile=40"});
    ASSERT_FALSE(HasFailure());
    {
        std::vector<std::unique_ptr<RawPeer>> flood;
        for (int i = 0; i < 200; ++i) {
            flood.push_back(std::make_unique<RawPeer>());
            ASSERT_TRUE(flood.back()->connected());
        }
    }
    EXPECT_TRUE(listedNames().empty());
}

}  // namespace
