// Replies that their clients leave unread: each counts against the
// connecting user's share until it is taken whole, a user whose share is
// full gets a short error reply instead, and a reply left too long goes with
// its connection.
#include <grp.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <binder/ConnectionLimits.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <testsupport/flood.h>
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

// Unread replies kept for as long as a test takes, however slow the build
// (a sanitizer's): none goes for its deadline before the last request comes.
void startManagerKeepingUnreadReplies() {
    startManagerWithManyNames({"--request-deadline", "600000"});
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
    startManagerKeepingUnreadReplies();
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

// Requests for first pages on as many connections, each answered before
// this returns but left unread; the statuses of the replies, or nothing
// when a connection failed.
std::vector<uint32_t> holdUnreadPages(const std::string& address, size_t count,
                                      std::vector<UniqueFd>* connections) {
    std::vector<uint32_t> statuses;
    for (size_t i = 0; i < count; ++i) {
        connections->emplace_back(testsupport::wire::connect_to(address));
        if (!connections->back().valid() ||
            !testsupport::wire::send_all(connections->back().get(), kFirstPage))
            return {};
    }
    for (const UniqueFd& connection : *connections) {
        uint8_t header[testsupport::wire::kHeaderSize];
        if (!readHeader(connection.get(), header))
            return {};
        statuses.push_back(testsupport::wire::field(header, testsupport::wire::kStatusAt));
    }
    return statuses;
}

// Two users hold unread pages, each well under its share, until all other
// users together are near their total: a third user's requests are then
// answered short, while root's are still answered in full from what is kept
// for it.
TEST(UnreadReplies, UsersTogetherPastTheirTotalGetShortRepliesAndRootDoesNot) {
    if (!testsupport::can_act_as(testsupport::kNobody))
        TARSEL_SKIP(kRealRoot, "acting as another user, whom a user namespace does not map");
    startManagerKeepingUnreadReplies();
    const std::string address = testsupport::wire::manager_address();
    const android::ConnectionLimits limits;
    const size_t others = limits.pendingBytesOfAllUsers - limits.pendingBytesKeptForTrusted;
    // Pages of a little over kListPageBytes: two users' together just under the
    // others' total, each far under its share.
    const size_t pagesEach = others / (2 * kListPageBytes) - 1;
    // Children acting as user that hold pages unread until released, each
    // saying 'P' when every reply was a page, 'S' when the first was a page
    // and the last a short one, 'x' otherwise.
    auto holding = [&address](uid_t user, size_t pages) {
        return std::make_unique<testsupport::ReleasedChildren>(
            1, [&address, user, pages](size_t, int report, int release) {
                if (setgroups(0, nullptr) != 0 || setresgid(user, user, user) != 0 ||
                    setresuid(user, user, user) != 0)
                    _exit(1);
                std::vector<UniqueFd> connections;
                const std::vector<uint32_t> statuses =
                    holdUnreadPages(address, pages, &connections);
                const auto pagesGot = std::count(statuses.begin(), statuses.end(), 0u);
                char said = 'x';
                if (!statuses.empty() && pagesGot == static_cast<std::ptrdiff_t>(statuses.size()))
                    said = 'P';
                else if (!statuses.empty() && statuses.front() == 0 &&
                         statuses.back() == static_cast<uint32_t>(-ENOMEM))
                    said = 'S';
                if (write(report, &said, 1) != 1)
                    _exit(1);
                char byte;
                while (read(release, &byte, 1) < 0 && errno == EINTR) {
                }
                _exit(0);
            });
    };
    auto saidBy = [](const testsupport::ReleasedChildren& children) {
        char said = 0;
        return read(children.report(), &said, 1) == 1 ? said : '?';
    };
    const auto first = holding(testsupport::kNobody, pagesEach);
    const auto second = holding(testsupport::kNobody - 1, pagesEach);
    EXPECT_EQ(saidBy(*first), 'P') << "a user under its share was refused a page";
    EXPECT_EQ(saidBy(*second), 'P') << "a user under its share was refused a page";
    const auto third = holding(testsupport::kNobody - 2, 4);
    EXPECT_EQ(saidBy(*third), 'S')
        << "the third user's requests past the total were not answered short";
    std::vector<UniqueFd> roots;
    EXPECT_EQ(holdUnreadPages(address, 1, &roots), std::vector<uint32_t>{0u})
        << "root's request was not answered in full";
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
