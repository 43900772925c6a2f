#pragma once

#include <cstdint>

#include <binder/CallingPeer.h>

namespace android {

// The start of the process that made the connection socket, read as it is
// accepted, for binding its registrations on kernels without SO_PEERPIDFD
// (ProcessStart.h); 0 where it is not needed or cannot be read.
uint64_t connectorStart(int socket);

// Makes peer the calling peer of this thread for the scope's lifetime, its
// transaction having come on socket, whose connector started at start
// (connectorStart()).
class CallingPeerScope {
public:
    CallingPeerScope(const CallingPeer& peer, int socket, uint64_t start);
    ~CallingPeerScope();

    CallingPeerScope(const CallingPeerScope&) = delete;
    CallingPeerScope& operator=(const CallingPeerScope&) = delete;

private:
    CallingPeer mOuter;
    int mOuterSocket;
    uint64_t mOuterStart;
};

}  // namespace android
