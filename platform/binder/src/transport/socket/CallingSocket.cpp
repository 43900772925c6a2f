#include "transport/socket/CallingSocket.h"

#include <utils/Descriptor.h>

#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

#include "transport/socket/ProcessStart.h"

namespace android::calling_socket {

namespace {

// SO_PEERPIDFD (Linux 6.5): the C library's headers may predate it.
constexpr int kPeerProcessDescriptor = 77;

thread_local CallingPeer gCallingPeer;
thread_local int gCallingSocket = -1;
thread_local uint64_t gConnectorStart = 0;

// The process that made the connection, held by the kernel since then,
// whatever became of its id.
status_t connectorByDescriptor(UniqueFd* out) {
    int descriptor = -1;
    socklen_t length = sizeof descriptor;
    if (getsockopt(gCallingSocket, SOL_SOCKET, kPeerProcessDescriptor, &descriptor, &length) != 0)
        return -ESRCH;
    return takeDescriptor(descriptor, out);
}

}  // namespace

CallingPeer peer() {
    return gCallingPeer;
}

ProcessBinding binding() {
    return process_start::kernelGivesPeerDescriptors() ? ProcessBinding::PeerDescriptor
                                                       : ProcessBinding::IdAndStart;
}

status_t process(UniqueFd* out) {
    if (gCallingSocket < 0 || gCallingPeer.pid == 0)
        return PERMISSION_DENIED;
    ucred connector{};
    socklen_t length = sizeof connector;
    if (getsockopt(gCallingSocket, SOL_SOCKET, SO_PEERCRED, &connector, &length) != 0 ||
        connector.pid != gCallingPeer.pid) {
        return PERMISSION_DENIED;
    }
    // Without the kernel's descriptor of the connector, the one of whoever
    // has its id now, if that process started when the connector did, which
    // was read when the connection was accepted.
    UniqueFd held;
    const status_t status = binding() == ProcessBinding::PeerDescriptor
                                ? connectorByDescriptor(&held)
                                : process_start::openSame(connector.pid, gConnectorStart, &held);
    if (status == -EACCES)
        return status;
    if (status != OK)
        return PERMISSION_DENIED;
    // Alive now, the connector has held its id since it connected, so the
    // sender, which had that id when it sent on the connection, is the
    // connector itself.
    pollfd exited{held.get(), POLLIN, 0};
    if (poll(&exited, 1, 0) != 0)
        return PERMISSION_DENIED;
    *out = std::move(held);
    return OK;
}

uint64_t connectorStart(int socket) {
    if (binding() == ProcessBinding::PeerDescriptor)
        return 0;
    ucred connector{};
    socklen_t length = sizeof connector;
    if (getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &connector, &length) != 0)
        return 0;
    return process_start::startOf(connector.pid);
}

Scope::Scope(const CallingPeer& caller, int socket, uint64_t start)
    : mOuter(gCallingPeer), mOuterSocket(gCallingSocket), mOuterStart(gConnectorStart) {
    gCallingPeer = caller;
    gCallingSocket = socket;
    gConnectorStart = start;
}

Scope::~Scope() {
    gCallingPeer = mOuter;
    gCallingSocket = mOuterSocket;
    gConnectorStart = mOuterStart;
}

}  // namespace android::calling_socket
