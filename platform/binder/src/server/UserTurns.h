#pragma once

#include <sys/types.h>

#include <cstddef>
#include <list>
#include <unordered_map>

#include "server/ServedPeer.h"

namespace android {

// The connections that have work, grouped by user and served in rotation:
// one step per user's turn, so that a user's many connections count as
// one. The trusted users (root, the server's own user) have a lane of their
// own, served whole before any other user's turn.
class UserTurns {
public:
    // Queues peer at the end of its user's line, unless queued already.
    void add(ServedPeer& peer);
    void remove(ServedPeer& peer);

    bool empty() const { return mTrusted.empty() && mRotation.empty(); }
    size_t trustedWaiting() const { return mTrusted.size(); }
    // The next trusted peer, or the first peer of the user whose turn it is
    // (that user goes to the end of the rotation), taken out of its line;
    // null when none waits.
    ServedPeer* takeTrusted();
    ServedPeer* takeNextUser();

private:
    struct Line {
        std::list<ServedPeer*> peers;
        std::list<uid_t>::iterator inRotation;
    };

    std::list<ServedPeer*> mTrusted;
    std::unordered_map<uid_t, Line> mLines;
    std::list<uid_t> mRotation;
};

}  // namespace android
