#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace android {

// The largest payload of a transaction or its reply, either way.
constexpr uint32_t kMaxPayloadSize = 2u * 1024 * 1024;

// What a BinderServer lets its clients hold. Connections are counted by the
// user that made them (the peer's uid), so that one user's flood costs that
// user its own share and no one else's. The server's own user and root are
// trusted: their shares only keep a runaway client from exhausting the
// server, and stay below the descriptor limit a daemon raises itself to.
struct ConnectionLimits {
    // The largest request payload accepted; one announced past it is
    // refused at its header and the connection dropped (on the binder
    // driver, answered FAILED_TRANSACTION unread). At most the transport's
    // own limit, kMaxPayloadSize.
    uint32_t maxRequestSize = kMaxPayloadSize;
    // Connections of one user; one more is closed as soon as it is accepted.
    // 256 is far more than any client needs at once.
    size_t connectionsPerUser = 256;
    size_t connectionsPerTrustedUser = 4096;
    // Bytes of requests under way (announced but not yet answered) and of
    // replies not yet taken, all of one user's connections together: a
    // request or a reply past its user's share, or past the total below, is
    // answered with a short NO_MEMORY reply instead. 16 MiB is eight of the
    // largest requests at once.
    size_t pendingBytesPerUser = 16u * 1024 * 1024;
    size_t pendingBytesPerTrustedUser = 32u * 1024 * 1024;
    // The same bytes, of every user together: what many users, each under
    // its share, may make the server hold at most. Of it, every user other
    // than root and the server's own user together holds no more than the
    // total less pendingBytesKeptForTrusted.
    size_t pendingBytesOfAllUsers = 32u * 1024 * 1024;
    size_t pendingBytesKeptForTrusted = 8u * 1024 * 1024;
    // A request started and not complete after this long, or a reply not
    // taken whole after this long, is dropped with its connection: a client
    // that has stopped sending or reading holds its bytes no longer.
    std::chrono::milliseconds requestDeadline{5000};
    // Descriptors, of the server's limit on them, that only root and the
    // server's own user may take: every other user together holds at most
    // the limit less these, in connections and in descriptors the server
    // keeps on its behalf (see BinderServer::watch), so that a flood never
    // locks the owner out.
    size_t descriptorsKeptForTrusted = 64;
};

}  // namespace android
