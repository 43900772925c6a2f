#include "CallingPeerScope.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Descriptor.h"
#include "transport/Transport.h"

namespace android {

namespace {

// SO_PEERPIDFD (Linux 6.5): the C library's headers may predate it.
constexpr int kPeerProcessDescriptor = 77;

thread_local CallingPeer gCallingPeer;
thread_local int gCallingSocket = -1;

}  // namespace

CallingPeer callingPeer() {
    return gCallingPeer;
}

namespace {

// On the driver, the sender of a two-way transaction waits in the driver for
// the reply being made: its id names it, and no other process, until then.
UniqueFd waitingSender(pid_t pid) {
    const long descriptor = syscall(SYS_pidfd_open, pid, 0);
    if (descriptor < 0)
        return UniqueFd();
    UniqueFd sender = aboveStandardStreams(UniqueFd(static_cast<int>(descriptor)));
    if (!sender.valid())
        return UniqueFd();
    pollfd exited{sender.get(), POLLIN, 0};
    if (poll(&exited, 1, 0) != 0)
        return UniqueFd();
    return sender;
}

}  // namespace

UniqueFd callingProcess() {
    if (gCallingPeer.pid == 0)
        return UniqueFd();
    if (chosenTransport().driver != nullptr)
        return waitingSender(gCallingPeer.pid);
    if (gCallingSocket < 0)
        return UniqueFd();
    // The process that made the connection, held by the kernel since then,
    // whatever became of its id.
    int descriptor = -1;
    socklen_t length = sizeof descriptor;
    if (getsockopt(gCallingSocket, SOL_SOCKET, kPeerProcessDescriptor, &descriptor, &length) != 0) {
        return UniqueFd();
    }
    UniqueFd connector(descriptor);
    ucred credentials{};
    length = sizeof credentials;
    if (getsockopt(gCallingSocket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        credentials.pid != gCallingPeer.pid) {
        return UniqueFd();
    }
    // Alive now, the connector has held its id since it connected, so the
    // sender, which had that id when it sent on the connection, is the
    // connector itself.
    pollfd exited{connector.get(), POLLIN, 0};
    if (poll(&exited, 1, 0) != 0)
        return UniqueFd();
    return connector;
}

CallingPeerScope::CallingPeerScope(const CallingPeer& peer, int socket)
    : mOuter(gCallingPeer), mOuterSocket(gCallingSocket) {
    gCallingPeer = peer;
    gCallingSocket = socket;
}

CallingPeerScope::~CallingPeerScope() {
    gCallingPeer = mOuter;
    gCallingSocket = mOuterSocket;
}

}  // namespace android
