#include <testsupport/flood_catalogue.h>

#include <utility>

#include <binder/ConnectionLimits.h>
#include <testsupport/users.h>
#include <testsupport/wire.h>

namespace testsupport {

namespace {

const size_t kShareOfConnections = android::ConnectionLimits{}.connectionsPerUser;

}  // namespace

FloodKind one_byte_each() {
    return {"OneByteEach", "one byte on each of 10,000 connections", 10000, {0x42}};
}

FloodKind idle_past_the_descriptor_limit() {
    return {"IdlePastTheDescriptorLimit", "idle connections past the descriptor limit", 24000, {}};
}

FloodKind half_sent_largest_requests() {
    std::vector<uint8_t> bytes =
        wire::request_frame(0, 1, std::vector<uint8_t>(android::kMaxPayloadSize / 2));
    wire::set_field(bytes, wire::kLengthAt, android::kMaxPayloadSize);
    return {"HalfSent2MiB", "half-sent 2 MiB requests on 1,000 connections", 1000, bytes};
}

FloodKind unread_echo_replies() {
    // As many i32 7 as the reply's copy leaves room for.
    std::vector<uint8_t> values;
    while (values.size() + 8 <= android::kMaxPayloadSize - 1024)
        values.insert(values.end(), {1, 0, 0, 0, 7, 0, 0, 0});
    return {"UnreadEchoReplies", "unread 2 MiB echo replies on 256 connections",
            kShareOfConnections, wire::request_frame(1, 1, values)};
}

FloodKind unread_list_pages() {
    FloodKind kind{"UnreadListPages", "unread pages of 20,000 names on 256 connections",
                   kShareOfConnections, wire::first_list_page_request()};
    kind.names = 20000;
    return kind;
}

FloodKind connect_churn() {
    FloodKind kind{"ConnectChurn", "connect churn by two processes", 0, {}};
    kind.churn = true;
    return kind;
}

FloodKind four_users_at_the_descriptor_limit() {
    FloodKind kind{"FourUsersHoldingDescriptorsAt1024",
                   "four users holding 256 connections each at 1,024 descriptors",
                   kShareOfConnections,
                   {}};
    kind.users = 4;
    kind.daemonDescriptors = 1024;
    return kind;
}

FloodKind idle_shares_of_sixteen_users() {
    FloodKind kind{
        "IdleSharesOf16Users", "4,096 idle connections of 16 users", kShareOfConnections, {}};
    kind.users = 16;
    return kind;
}

KindFlood::KindFlood(std::string address, FloodKind kind)
    : mAddress(std::move(address)), mKind(std::move(kind)) {}

bool KindFlood::start() {
    if (mKind.churn)
        mChurn = std::make_unique<ConnectChurn>(mAddress, 2);
    for (size_t user = 0; user < mKind.users; ++user) {
        mUsers.push_back(std::make_unique<Flood>(mAddress, mKind.connections, mKind.bytes,
                                                 static_cast<uid_t>(kNobody - user)));
        if (!mUsers.back()->wait_ready()) {
            mError = mUsers.back()->error();
            return false;
        }
        mFullySent += mUsers.back()->fully_sent();
    }
    return true;
}

void KindFlood::stop() {
    if (mChurn != nullptr) {
        mChurn->stop();
        mChurned = mChurn->connections();
        mChurn.reset();
    }
    mUsers.clear();
}

}  // namespace testsupport
