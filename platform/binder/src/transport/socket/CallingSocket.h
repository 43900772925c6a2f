#pragma once

#include <cstdint>

#include <binder/CallingPeer.h>
#include <utils/Errors.h>
#include <utils/UniqueFd.h>

// The sender of the transaction being handled on this thread, as the socket
// it came on told.
namespace android::calling_socket {

CallingPeer peer();
// How process() knows the process that made a connection.
ProcessBinding binding();
// A process descriptor of the sender, as callingProcess() says.
status_t process(UniqueFd* out);

// The start of the process that made the connection socket, read as it is
// accepted, for binding its registrations on kernels without SO_PEERPIDFD
// (ProcessStart.h); 0 where it is not needed or cannot be read.
uint64_t connectorStart(int socket);

// Makes caller the calling peer of this thread for the scope's lifetime, its
// transaction having come on socket, whose connector started at start
// (connectorStart()).
class Scope {
public:
    Scope(const CallingPeer& caller, int socket, uint64_t start);
    ~Scope();

    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    CallingPeer mOuter;
    int mOuterSocket;
    uint64_t mOuterStart;
};

}  // namespace android::calling_socket
