#include "transport/socket/SocketTransport.h"

#include <sys/socket.h>

#include <cerrno>
#include <utility>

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

}  // namespace

std::shared_ptr<Connection> SocketTransport::managerConnection(const ObjectRef& ref) {
    std::lock_guard<std::mutex> lock(mLock);
    return mManagerConnection && ref == mManager ? mManagerConnection : nullptr;
}

status_t SocketTransport::transact(const ObjectRef& to, uint32_t code, const Parcel& data,
                                   Parcel* reply, uint32_t flags) {
    return exchange(to, code, data, reply, flags, Connection::kNoDeadline);
}

status_t SocketTransport::transactWithin(const ObjectRef& to, uint32_t code, const Parcel& data,
                                         Parcel* reply, std::chrono::milliseconds within) {
    return exchange(to, code, data, reply, 0, Connection::Clock::now() + within);
}

status_t SocketTransport::exchange(const ObjectRef& to, uint32_t code, const Parcel& data,
                                   Parcel* reply, uint32_t flags,
                                   std::chrono::steady_clock::time_point deadline) {
    std::shared_ptr<Connection> connection = managerConnection(to);
    if (!connection)
        connection = ConnectionCache::instance().get(static_cast<pid_t>(to.process));
    if (!connection) {
        if (reply)
            reply->freeData();
        return DEAD_OBJECT;
    }
    return connection->transact(to.object, code, data, reply, flags, deadline);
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
    std::lock_guard<std::mutex> lock(mLock);
    mManager = {static_cast<uint32_t>(peer.pid), service_manager_protocol::kManagerObject};
    mManagerConnection = Connection::open(std::move(socket));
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

status_t SocketTransport::callerProcess(UniqueFd* out) {
    return calling_socket::process(out);
}

ProcessBinding SocketTransport::processBinding() {
    return calling_socket::binding();
}

}  // namespace android
