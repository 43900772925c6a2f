#include "CallingPeerScope.h"

namespace android {

namespace {
thread_local CallingPeer gCallingPeer;
}

CallingPeer callingPeer() {
    return gCallingPeer;
}

CallingPeerScope::CallingPeerScope(const CallingPeer& peer) : mOuter(gCallingPeer) {
    gCallingPeer = peer;
}

CallingPeerScope::~CallingPeerScope() {
    gCallingPeer = mOuter;
}

}  // namespace android
