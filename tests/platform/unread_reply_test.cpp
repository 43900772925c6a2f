// Replies that their clients leave unread: each counts against the
// connecting user's share until it is taken whole, a user whose share is
// full gets a short error reply instead, and a reply left too long goes with
// its connection.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include <binder/ConnectionLimits.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <testsupport/skip_reason.h>
#include <testsupport/transport.h>
#include <testsupport/users.h>
#include <testsupport/wire.h>
#include <utils/UniqueFd.h>

#include "platform_world.h"

using namespace platform_world;
using android::UniqueFd;
using testsupport::wire::request_frame;

namespace {

const std::vector<uint8_t> kFirstPage = testsupport::wire::first_list_page_request();
// What a user other than root and the manager's may hold of replies.
const size_t kShare = android::ConnectionLimits{}.pendingBytesPerUser;
using android::service_manager_protocol::kListPageBytes;
// Names enough for pages of 256 KiB, more than a socket's buffer holds: a
// page left unread stays with the manager.
constexpr size_t kNames = 20000;

void startManagerWithManyNames(const std::vector<std::string>& extra = {}) {
    std::vector<std::string> arguments = staleNameArguments(kNames);
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    startManager(arguments);
}

// A reply's header: false when the connection ends first.
bool readHeader(int fd, uint8_t (&header)[testsupport::wire::kHeaderSize]) {
    return recv(fd, header, sizeof header, MSG_WAITALL) == static_cast<ssize_t>(sizeof header);
}

// What nobody's clients meet, as the exit status of the child acting as
// nobody.
enum Outcome { kAsExpected, kCannotConnect, kFirstNotAPage, kLastNotShort };

TEST(UnreadReplies, AUserWhoseShareIsFullGetsAShortReply) {
    SKIP_ON_BINDER_DRIVER();
    if (!testsupport::can_act_as(testsupport::kNobody))
        TARSEL_SKIP(kRealRoot, "acting as another user, whom a user namespace does not map");
    startManagerWithManyNames();
    const std::string address = testsupport::wire::manager_address();
    const int outcome = testsupport::in_child_as(testsupport::kNobody, [&] {
        // Twice the pages the share holds, none of them read.
        std::vector<UniqueFd> connections;
        for (size_t i = 0; i < 2 * kShare / kListPageBytes; ++i) {
            connections.emplace_back(testsupport::wire::connect_to(address));
            if (!connections.back().valid() ||
                !testsupport::wire::send_all(connections.back().get(), kFirstPage))
                return kCannotConnect;
        }
        uint8_t header[testsupport::wire::kHeaderSize];
        using testsupport::wire::field;
        if (!readHeader(connections.front().get(), header) ||
            field(header, testsupport::wire::kStatusAt) != 0 ||
            field(header, testsupport::wire::kLengthAt) < kListPageBytes) {
            return kFirstNotAPage;
        }
        if (!readHeader(connections.back().get(), header) ||
            field(header, testsupport::wire::kStatusAt) != static_cast<uint32_t>(-ENOMEM) ||
            field(header, testsupport::wire::kLengthAt) != 0) {
            return kLastNotShort;
        }
        return kAsExpected;
    });
    EXPECT_NE(outcome, kCannotConnect) << "nobody could not send its requests";
    EXPECT_NE(outcome, kFirstNotAPage) << "the first request was not answered with a page";
    EXPECT_NE(outcome, kLastNotShort) << "a request past the share was not answered short";
    EXPECT_EQ(outcome, kAsExpected);
}

TEST(UnreadReplies, AReplyNotTakenInTimeGoesWithItsConnection) {
    SKIP_ON_BINDER_DRIVER();
    // Short, so that the drop comes long before the default deadline would.
    constexpr std::chrono::milliseconds kDeadline{300};
    startManagerWithManyNames({"--request-deadline", std::to_string(kDeadline.count())});
    const UniqueFd peer(testsupport::wire::connect_to(testsupport::wire::manager_address()));
    ASSERT_TRUE(peer.valid());
    ASSERT_TRUE(testsupport::wire::send_all(peer.get(), kFirstPage));
    // The hang-up comes with the reply still unread, once the deadline has
    // passed (the manager's clock started a moment before this one); the
    // wait allows for a loaded machine.
    const auto start = std::chrono::steady_clock::now();
    pollfd hangUp{peer.get(), POLLRDHUP, 0};
    ASSERT_EQ(poll(&hangUp, 1, 30000), 1) << "the connection was kept";
    EXPECT_GE(std::chrono::steady_clock::now() - start, kDeadline / 2);
    uint8_t header[testsupport::wire::kHeaderSize];
    ASSERT_TRUE(readHeader(peer.get(), header));
    const uint32_t announced = testsupport::wire::field(header, testsupport::wire::kLengthAt);
    size_t received = 0;
    std::vector<uint8_t> rest(announced);
    for (ssize_t n; (n = recv(peer.get(), rest.data() + received, rest.size() - received, 0)) > 0;)
        received += static_cast<size_t>(n);
    EXPECT_LT(received, announced) << "the reply was sent whole";
}

}  // namespace
