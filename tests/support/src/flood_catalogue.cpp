/*
 * Describes floods against a daemon as FloodKind values and runs one of them. The functions fill
 * in connections per user, the bytes each connection sends, and extras such as more users, churn
 * or a busy pace. KindFlood::start() turns a kind into processes: either one Flood per user, with
 * a ConnectChurn beside them if asked, or a set of processes that each register a name. When
 * start() returns false, mError holds the reason. stop() ends the processes and keeps the churn's
 * connection count.
 */
#include <testsupport/flood_catalogue.h>

#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>

#include <binder/Binder.h>
#include <binder/ConnectionLimits.h>
#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <testsupport/users.h>
#include <testsupport/wire.h>
#include <utils/String16.h>

namespace testsupport {

namespace {

// Taken from the library's default limits. The descriptions that say 256 connections are fixed
// text, so a change of that default has to be carried into them by hand.
const size_t kShareOfConnections = android::ConnectionLimits{}.connectionsPerUser;

// Connections of each user in a busy flood, and the names its host serves.
constexpr size_t kBusyConnections = 256;
constexpr size_t kBusyHostNames = 1000;

std::vector<uint8_t> unread_echo_request() {
    // As many i32 7 as the reply's copy leaves room for.
    std::vector<uint8_t> values;
    // Each round adds one pair of 8 bytes. With a 2 MiB limit the payload ends at 2,096,128 bytes,
    // which is 262,016 pairs.
    while (values.size() + 8 <= android::kMaxPayloadSize - 1024)
        values.insert(values.end(), {1, 0, 0, 0, 7, 0, 0, 0});
    return wire::request_frame(1, 1, values);
}

// An echo of a few values, answered with their copy.
std::vector<uint8_t> small_echo_request() {
    // 64 pairs of 8 bytes, a payload of 512 bytes.
    std::vector<uint8_t> values;
    for (int i = 0; i < 64; ++i)
        values.insert(values.end(), {1, 0, 0, 0, 7, 0, 0, 0});  // i32 7
    return wire::request_frame(1, 1, values);
}

std::vector<uint8_t> ping_request() {
    return wire::request_frame(1, 0x5F504E47, {});  // PING_TRANSACTION
}

// A busy flood named after what, its users and its churn: BusyPingsOf4Users,
// "busy pings of 4 users and connect churn".
FloodKind busy(const std::string& name, const std::string& description, size_t users, bool churn,
               std::vector<uint8_t> bytes) {
    // The connection count is for each user: four users make 1,024 connections.
    FloodKind kind{name, description, kBusyConnections, std::move(bytes)};
    kind.users = users;
    kind.churn = churn;
    kind.pace = Flood::Pace::Busy;
    kind.hostNames = kBusyHostNames;
    // Suffixes go on in a fixed order, users before churn, so pings of 4 users with churn become
    // BusyPingsOf4UsersWithChurn. A single user leaves the name bare and only the description
    // gains the connection count.
    if (users > 1) {
        kind.name += "Of" + std::to_string(users) + "Users";
        kind.description += " of " + std::to_string(users) + " users";
    } else {
        kind.description += " on " + std::to_string(kBusyConnections) + " connections";
    }
    if (churn) {
        kind.name += "WithChurn";
        kind.description += " and connect churn";
    }
    return kind;
}

}  // namespace

// One byte is too short to hold even a frame's length field, so each connection is left with a
// request barely begun.
FloodKind one_byte_each() {
    return {"OneByteEach", "one byte on each of 10,000 connections", 10000, {0x42}};
}

// Flood spreads these over processes by the hard descriptor limit. With a limit of 4,096 each
// process holds up to 4,032 connections, so six are forked.
FloodKind idle_past_the_descriptor_limit() {
    return {"IdlePastTheDescriptorLimit", "idle connections past the descriptor limit", 24000, {}};
}

FloodKind half_sent_largest_requests() {
    std::vector<uint8_t> bytes =
        wire::request_frame(0, 1, std::vector<uint8_t>(android::kMaxPayloadSize / 2));
    // The frame was built around half the largest payload; its length field now claims the whole,
    // so the other half never comes.
    wire::set_field(bytes, wire::kLengthAt, android::kMaxPayloadSize);
    return {"HalfSent2MiB", "half-sent 2 MiB requests on 1,000 connections", 1000, bytes};
}

FloodKind unread_echo_replies() {
    return {"UnreadEchoReplies", "unread 2 MiB echo replies on 256 connections",
            kShareOfConnections, unread_echo_request()};
}

FloodKind unread_list_pages() {
    FloodKind kind{"UnreadListPages", "unread pages of 20,000 names on 256 connections",
                   kShareOfConnections, wire::first_list_page_request()};
    // start() does not act on names, hostNames, daemonDescriptors or heldBytes; they are for
    // whoever runs the kind.
    kind.names = 20000;
    return kind;
}

// With zero connections Flood forks no process and its wait_ready() succeeds at once, so only the
// churn runs.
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
    // At a share of 256 this makes 4 x 256 = 1,024 connections, as many as the daemon's
    // descriptors, which leaves none for its own files.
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

// Seven replies of about 2 MiB are some 14 MiB for a user, and about 224 MiB for all sixteen.
FloodKind unread_echo_replies_of_sixteen_users() {
    FloodKind kind{"SixteenUsersEachUnderItsShare",
                   "unread 2 MiB echo replies on 7 connections of 16 users", 7,
                   unread_echo_request()};
    kind.users = 16;
    return kind;
}

FloodKind heap_pinning_requests(size_t users) {
    constexpr size_t kRequest = 60000;
    constexpr size_t kConnections = 256;
    constexpr size_t kUnsent = 1000;
    std::vector<uint8_t> bytes = wire::request_frame(1, 1, std::vector<uint8_t>(kRequest, 0));
    // Cuts the tail off after framing, so the header still announces 60,000 bytes and the request
    // stays incomplete.
    bytes.resize(bytes.size() - kUnsent);
    FloodKind kind{"HeapPinnedBy60000ByteRequests",
                   "all but the last bytes of 60,000-byte requests on 256 connections",
                   kConnections, bytes};
    kind.users = users;
    // What the daemon takes in: each user's requests up to its share, and
    // all users' up to what is kept from those who are not trusted, less a
    // few pages the daemon had free already.
    const android::ConnectionLimits limits;
    // Whole requests only, as the division rounds down. With a limit of 6,000,000 bytes per user,
    // 100 requests fit, so four users bring 400.
    const size_t requests = std::min(kConnections, limits.pendingBytesPerUser / kRequest) * users;
    const size_t admitted = std::min(
        requests, (limits.pendingBytesOfAllUsers - limits.pendingBytesKeptForTrusted) / kRequest);
    // Limits are divided by the full 60,000 bytes, but only the 59,000 sent count as held. For 400
    // admitted requests that is 23,600,000 bytes, and 22,125,000 after the sixteenth taken off.
    kind.heldBytes = admitted * (kRequest - kUnsent) * 15 / 16;
    if (users > 1) {
        kind.name += "Of" + std::to_string(users) + "Users";
        kind.description += " each, of " + std::to_string(users) + " users";
    }
    return kind;
}

// Here connections is the number of processes. start() takes the registering path and leaves
// users, bytes and pace unread.
FloodKind registrant_processes() {
    FloodKind kind{"RegistrantProcesses",
                   "1,100 processes of an admitted user registering a name each at 1,024 "
                   "descriptors",
                   1100,
                   {}};
    kind.registering = true;
    kind.daemonDescriptors = 1024;
    return kind;
}

FloodKind busy_list_pages(size_t users, bool churn) {
    return busy("BusyListPages", "busy list pages", users, churn, wire::first_list_page_request());
}

FloodKind busy_pings(size_t users, bool churn) {
    return busy("BusyPings", "busy pings", users, churn, ping_request());
}

FloodKind busy_echoes(size_t users, bool churn) {
    return busy("BusyEchoes", "busy echoes", users, churn, small_echo_request());
}

KindFlood::KindFlood(std::string address, FloodKind kind)
    : mAddress(std::move(address)), mKind(std::move(kind)) {}

// Users are started one after another, each flood ready before the next begins, with the churn
// already running. On failure the processes started so far stay in the members for stop() to end.
bool KindFlood::start() {
    if (mKind.registering)
        return startRegistrants();
    if (mKind.churn) {
        // Flooding users take ids from kNobody downwards, and the churn gets the next one below:
        // with 4 users they are kNobody to kNobody - 3 and the churn is kNobody - 4. Its
        // connections thus fall on no flooding user's share. Alone, it runs as kNobody.
        const uid_t churning =
            mKind.connections == 0 ? kNobody : static_cast<uid_t>(kNobody - mKind.users);
        mChurn = std::make_unique<ConnectChurn>(mAddress, 2, churning);
    }
    for (size_t user = 0; user < mKind.users; ++user) {
        mUsers.push_back(std::make_unique<Flood>(mAddress, mKind.connections, mKind.bytes,
                                                 static_cast<uid_t>(kNobody - user), mKind.pace));
        if (!mUsers.back()->wait_ready()) {
            mError = mUsers.back()->error();
            return false;
        }
        mFullySent += mUsers.back()->fully_sent();
    }
    return true;
}

bool KindFlood::startRegistrants() {
    const std::string address = mAddress;
    mRegistrants = std::make_unique<ReleasedChildren>(
        mKind.connections, [&address](size_t index, int report, int release) {
            // Groups go first, because after setresuid the process may no longer change them.
            if (setgroups(0, nullptr) != 0 || setresgid(kNobody, kNobody, kNobody) != 0 ||
                setresuid(kNobody, kNobody, kNobody) != 0)
                _exit(1);
            // Its own binder, made in this very process.
            android::Parcel data;
            data.writeString16(android::String16(("p" + std::to_string(index)).c_str()));
            data.writeStrongBinder(android::sp<android::IBinder>(new android::BBinder));
            const std::vector<uint8_t> registration = wire::request_frame(
                0, android::service_manager_protocol::kAddService,
                std::vector<uint8_t>(data.data(), data.data() + data.dataSize()));
            const int fd = wire::connect_to(address);
            const int32_t status = fd < 0 ? wire::kNoReply : wire::request_status(fd, registration);
            close(fd);
            // A write this short reaches the pipe whole, so statuses of many processes cannot mix.
            if (write(report, &status, sizeof status) != sizeof status)
                _exit(1);
            // Stays alive, and its binder with it, until the parent closes the release pipe and
            // read returns 0.
            char byte;
            while (read(release, &byte, 1) < 0 && errno == EINTR) {
            }
            _exit(0);
        });
    // Fewer children than asked means a fork or a pipe failed; the loop below would wait for
    // statuses nobody sends.
    if (mRegistrants->size() != mKind.connections) {
        mError = "could not start every registering process";
        return false;
    }
    for (size_t i = 0; i < mKind.connections; ++i) {
        int32_t status = wire::kNoReply;
        if (read(mRegistrants->report(), &status, sizeof status) != ssize_t(sizeof status)) {
            mError = "a registering process ended without a word";
            return false;
        }
        // Refused with the status, or, once the user's share is full of
        // processes held, at its connection (no reply).
        if (status == android::OK) {
            // For registrants this counts accepted registrations, not requests sent.
            ++mFullySent;
        } else if (status != android::service_manager_protocol::kOverProcessLimit &&
                   status != wire::kNoReply) {
            mError = "a registration refused with status " + std::to_string(status);
            return false;
        }
    }
    return true;
}

void KindFlood::stop() {
    if (mChurn != nullptr) {
        mChurn->stop();
        // Read between stop() and reset(): the churn processes report their counts only once
        // stopped. A second call finds mChurn null and leaves mChurned as it was.
        mChurned = mChurn->connections();
        mChurn.reset();
    }
    // Flood's destructor releases its processes and waits for them.
    mUsers.clear();
    mRegistrants.reset();
}

}  // namespace testsupport
