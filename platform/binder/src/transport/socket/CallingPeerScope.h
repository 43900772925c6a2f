#pragma once

#include <binder/CallingPeer.h>

namespace android {

// Makes peer the calling peer of this thread for the scope's lifetime, its
// transaction having come on socket.
class CallingPeerScope {
public:
    CallingPeerScope(const CallingPeer& peer, int socket);
    ~CallingPeerScope();

    CallingPeerScope(const CallingPeerScope&) = delete;
    CallingPeerScope& operator=(const CallingPeerScope&) = delete;

private:
    CallingPeer mOuter;
    int mOuterSocket;
};

}  // namespace android
