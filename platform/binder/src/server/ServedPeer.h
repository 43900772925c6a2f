#pragma once

#include <sys/types.h>

#include <list>

#include <utils/UniqueFd.h>

#include "server/LoopSource.h"
#include "server/PeerConnection.h"

namespace android {

class PeerLimits;

// A connection as the loop holds it: its source in the epoll set, its
// place among the idle or busy ones, and its place in its user's turn.
struct ServedPeer : LoopSource {
    using Clock = PeerConnection::Clock;

    ServedPeer(UniqueFd fd, PeerLimits& limits, uid_t user, bool isTrusted)
        : LoopSource(SourceKind::Peer),
          connection(std::move(fd), limits, user),
          trusted(isTrusted) {}

    PeerConnection connection;
    const bool trusted;
    bool inEpoll = false;
    // Since when it has been busy, as its place in the loop's lists says.
    Clock::time_point busySince{};
    std::list<ServedPeer>::iterator self;
    // Whether it waits for a turn, and where.
    bool queued = false;
    std::list<ServedPeer*>::iterator queuedAt;
};

}  // namespace android
