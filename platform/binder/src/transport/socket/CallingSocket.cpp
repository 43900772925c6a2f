#include "transport/socket/CallingSocket.h"

#include <utils/Descriptor.h>

#include <poll.h>
#include <sys/socket.h>

namespace android::calling_socket {

namespace {

// SO_PEERPIDFD (Linux 6.5): the C library's headers may predate it.
constexpr int kPeerProcessDescriptor = 77;

thread_local CallingPeer gCallingPeer;
thread_local int gCallingSocket = -1;

}  // namespace

CallingPeer peer() {
    return gCallingPeer;
}

UniqueFd process() {
    if (gCallingSocket < 0 || gCallingPeer.pid == 0)
        return UniqueFd();
    // The process that made the connection, held by the kernel since then,
    // whatever became of its id.
    int descriptor = -1;
    socklen_t length = sizeof descriptor;
    if (getsockopt(gCallingSocket, SOL_SOCKET, kPeerProcessDescriptor, &descriptor, &length) != 0) {
        return UniqueFd();
    }
    UniqueFd connector;
    if (takeDescriptor(descriptor, &connector) != OK)
        return UniqueFd();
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

Scope::Scope(const CallingPeer& caller, int socket)
    : mOuter(gCallingPeer), mOuterSocket(gCallingSocket) {
    gCallingPeer = caller;
    gCallingSocket = socket;
}

Scope::~Scope() {
    gCallingPeer = mOuter;
    gCallingSocket = mOuterSocket;
}

}  // namespace android::calling_socket
