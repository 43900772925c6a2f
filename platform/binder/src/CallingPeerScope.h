#pragma once

#include <binder/CallingPeer.h>

namespace android {

// Makes peer the calling peer of this thread for the scope's lifetime.
class CallingPeerScope {
public:
    explicit CallingPeerScope(const CallingPeer& peer);
    ~CallingPeerScope();

    CallingPeerScope(const CallingPeerScope&) = delete;
    CallingPeerScope& operator=(const CallingPeerScope&) = delete;

private:
    CallingPeer mOuter;
};

}  // namespace android
