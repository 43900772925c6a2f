#include "transport/socket/SocketTransport.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include <binder/IBinder.h>
#include <binder_private/ServiceManagerProtocol.h>

#include "transport/socket/Address.h"
#include "transport/socket/CallingSocket.h"
#include "transport/socket/Connection.h"
#include "transport/socket/ConnectionCache.h"
#include "transport/socket/CurrentProcess.h"

namespace android {

namespace {

bool connectionGone(const Connection& connection) {
    return connection.broken() || connection.peerGone();
}

// Bounds each send and receive on socket to limit; zero lets them wait for
// as long as they must.
void limitWaits(int socket, std::chrono::milliseconds limit) {
    const timeval wait{static_cast<time_t>(limit.count() / 1000),
                       static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}

// Whether the peer on connection answers a ping as a manager, in time: a
// socket that accepts and hangs up or never answers, or a process serving
// something else, is no manager. Only the ping is bounded; a request the
// manager answers later may take what it takes.
bool answersAsManager(Connection& connection, int socket) {
    limitWaits(socket, service_manager_protocol::kPingDeadline);
    Parcel data, reply;
    const bool answered = connection.transact(service_manager_protocol::kManagerObject,
                                              IBinder::PING_TRANSACTION, data, &reply, 0) == OK;
    limitWaits(socket, std::chrono::milliseconds::zero());
    return answered;
}

}  // namespace

std::shared_ptr<Connection> SocketTransport::managerConnection(const ObjectRef& ref) {
    std::lock_guard<std::mutex> lock(mLock);
    return mManagerConnection && ref == mManager ? mManagerConnection : nullptr;
}

status_t SocketTransport::transact(const ObjectRef& to, uint32_t code, const Parcel& data,
                                   Parcel* reply, uint32_t flags) {
    std::shared_ptr<Connection> connection = managerConnection(to);
    if (!connection)
        connection = ConnectionCache::instance().get(static_cast<pid_t>(to.process));
    if (!connection) {
        if (reply)
            reply->freeData();
        return DEAD_OBJECT;
    }
    return connection->transact(to.object, code, data, reply, flags);
}

bool SocketTransport::isGone(const ObjectRef& ref) {
    if (std::shared_ptr<Connection> connection = managerConnection(ref))
        return connectionGone(*connection);
    return ConnectionCache::instance().isGone(static_cast<pid_t>(ref.process));
}

status_t SocketTransport::manager(ObjectRef* out) {
    UniqueFd socket;
    if (const status_t status = address::connectToManager(&socket); status != OK)
        return status;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return -errno;
    const int socketFd = socket.get();
    std::shared_ptr<Connection> connection = Connection::open(std::move(socket));
    if (!answersAsManager(*connection, socketFd))
        return -ECONNREFUSED;  // as if nothing listened there
    std::lock_guard<std::mutex> lock(mLock);
    mManager = {static_cast<uint32_t>(peer.pid), service_manager_protocol::kManagerObject};
    mManagerConnection = std::move(connection);
    *out = mManager;
    return OK;
}

ObjectRef SocketTransport::localRef(uint32_t cookie) {
    return {static_cast<uint32_t>(currentProcess()), cookie};
}

bool SocketTransport::isLocal(const ObjectRef& ref, uint32_t* cookie) {
    if (ref.process != static_cast<uint32_t>(currentProcess()))
        return false;
    *cookie = ref.object;
    return true;
}

CallingPeer SocketTransport::caller() {
    return calling_socket::peer();
}

UniqueFd SocketTransport::callerProcess() {
    return calling_socket::process();
}

}  // namespace android
