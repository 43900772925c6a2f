#pragma once

#include <cstdint>

#include <utils/Errors.h>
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

// The peer of the transaction being handled on this thread.
ANDROID_API CallingPeer callingPeer();

// How callingProcess() knows the process that made a connection.
enum class ProcessBinding {
    // The kernel's descriptor of the connection's peer (SO_PEERPIDFD,
    // Linux 6.5 and later).
    PeerDescriptor,
    // Its id, and its start read when the connection was accepted; a
    // process that took the id started later. Needs /proc to show the peer.
    IdAndStart,
};
ANDROID_API ProcessBinding processBinding();

// A process descriptor (pidfd), in process, of the sender of the
// transaction being handled, readable once that process has exited.
// PERMISSION_DENIED when the sender is not the live process that made the
// connection the transaction came on, so that the descriptor names the
// sender and no process that took its id; -EACCES when that cannot be told,
// since /proc hides the sender (IdAndStart).
ANDROID_API status_t callingProcess(UniqueFd* process);

}  // namespace android
