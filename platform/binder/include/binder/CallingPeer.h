#pragma once

#include <cstdint>

#include <utils/Export.h>
#include <utils/UniqueFd.h>

namespace android {

// Who sent the transaction that a served binder is handling, as the kernel
// told with the message itself: the process that sent it, at the moment it
// sent it.
struct CallingPeer {
    static constexpr uint32_t kUnknownUid = UINT32_MAX;

    int32_t pid = 0;             // the sender's process; 0 when unknown
    uint32_t uid = kUnknownUid;  // the sender's user
};

// What servingProcess() (IBinder.h) gives for a remote binder on the
// kernel's binder driver, which tells who calls but not who serves a handle.
constexpr int32_t kServedThroughDriver = -1;

// The peer of the transaction being handled on this thread.
ANDROID_API CallingPeer callingPeer();

// A process descriptor (pidfd) of the sender of the transaction being
// handled, readable once that process has exited; invalid when the sender is
// not the live process that made the connection the transaction came on, so
// that the descriptor names the sender and no process that took its id.
ANDROID_API UniqueFd callingProcess();

}  // namespace android
