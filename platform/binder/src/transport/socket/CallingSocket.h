#pragma once

#include <binder/CallingPeer.h>
#include <utils/UniqueFd.h>

// The sender of the transaction being handled on this thread, as the socket
// it came on told.
namespace android::calling_socket {

CallingPeer peer();
// A process descriptor of the sender, as callingProcess() says.
UniqueFd process();

// Makes caller the calling peer of this thread for the scope's lifetime, its
// transaction having come on socket.
class Scope {
public:
    Scope(const CallingPeer& caller, int socket);
    ~Scope();

    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    CallingPeer mOuter;
    int mOuterSocket;
};

}  // namespace android::calling_socket
