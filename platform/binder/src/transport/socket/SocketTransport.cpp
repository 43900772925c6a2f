/*
 * Carries binder transactions over socket connections and keeps the reference counts that go with
 * the objects in the parcels. An outgoing call goes through exchange, which counts this process's
 * objects in the request for the server, sends it, then records the server's objects found in the
 * reply. received and replying do the same for incoming calls, with the calling socket's peer as
 * the other side. acquire uses up those records before it sends any message. mLock guards the
 * manager's reference and connection and both handed tables, and is released before RemoteHolds or
 * a connection is used.
 */
#include "transport/socket/SocketTransport.h"

#include <signal.h>
#include <sys/socket.h>

#include <cerrno>
#include <utility>

#include <binder_private/ReferenceProtocol.h>
#include <binder_private/ServiceManagerProtocol.h>

#include "transport/socket/Address.h"
#include "transport/socket/CallingSocket.h"
#include "transport/socket/Connection.h"
#include "transport/socket/ConnectionCache.h"
#include "transport/socket/CurrentProcess.h"
#include "transport/socket/ParcelRefs.h"
#include "transport/socket/RemoteHolds.h"

namespace android {

namespace {

bool connectionGone(const Connection& connection) {
    return connection.broken() || connection.peerGone();
}

}  // namespace

// The caller gets a share of its own, so the connection outlives a concurrent manager() that
// replaces the member. Null sends callers to ConnectionCache.
std::shared_ptr<Connection> SocketTransport::managerConnection(const ObjectRef& ref) {
    std::lock_guard<std::mutex> lock(mLock);
    return mManagerConnection && ref == mManager ? mManagerConnection : nullptr;
}

status_t SocketTransport::transact(const ObjectRef& to, uint32_t code, const Parcel& data,
                                   Parcel* reply, uint32_t flags) {
    return exchange(to, code, data, reply, flags, Connection::kNoDeadline);
}

status_t SocketTransport::transactWithin(const ObjectRef& to, uint32_t code, const Parcel& data,
                                         Parcel* reply, uint32_t flags,
                                         std::chrono::milliseconds within) {
    // Fixed as a point in time here, so whatever exchange spends on finding a connection comes off
    // the same allowance.
    return exchange(to, code, data, reply, flags, Connection::Clock::now() + within);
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
    // Must come before the send: the server may release an object while it still handles the call,
    // and that -1 has to find the +1 already made.
    handOff(data, static_cast<pid_t>(to.process));
    const status_t status = connection->transact(to.object, code, data, reply, flags, deadline);
    if (status == OK && reply != nullptr)
        adopt(*reply, static_cast<pid_t>(to.process));
    return status;
}

bool SocketTransport::counted(const ObjectRef& ref) {
    return ref.process != static_cast<uint32_t>(currentProcess()) &&
           ref.object != service_manager_protocol::kManagerObject;
}

void SocketTransport::handOff(const Parcel& parcel, pid_t to) {
    const auto self = static_cast<uint32_t>(currentProcess());
    // Without a known peer there is nobody to hold for, and a process keeps no remote hold on its
    // own objects.
    if (to <= 0 || static_cast<uint32_t>(to) == self)
        return;
    for (const ObjectRef& ref : refsIn(parcel)) {
        if (ref.process != self || ref.object == service_manager_protocol::kManagerObject)
            continue;
        {
            std::lock_guard<std::mutex> lock(mLock);
            mHandedOut.insert(ref.object);
        }
        RemoteHolds::instance().change(to, ref.object, 1);
    }
}

void SocketTransport::adopt(const Parcel& parcel, pid_t from) {
    for (const ObjectRef& ref : refsIn(parcel)) {
        // A sender holds only what it serves. If process 40 sends {40, 7} and {50, 7}, only the
        // first is recorded; acquiring the second has to tell process 50.
        if (ref.process != static_cast<uint32_t>(from) || !counted(ref))
            continue;
        std::lock_guard<std::mutex> lock(mLock);
        ++mHandedIn[{ref.process, ref.object}];
    }
}

void SocketTransport::post(const ObjectRef& ref, uint32_t code) {
    const auto server = static_cast<pid_t>(ref.process);
    // A process that has ended has nothing to be told. One that cannot be
    // reached at once is told nothing either, so that no holder waits on
    // the object's process: it holds for this one until this one ends.
    if (kill(server, 0) != 0 && errno == ESRCH)
        return;
    if (std::shared_ptr<Connection> connection = ConnectionCache::instance().get(server, false))
        connection->post(ref.object, code);
}

// With two records for an object, the first two calls use them up silently, since the server
// counted those as it sent them; the third posts kAcquire.
void SocketTransport::acquire(const ObjectRef& ref) {
    if (!counted(ref))
        return;
    {
        std::lock_guard<std::mutex> lock(mLock);
        auto handed = mHandedIn.find({ref.process, ref.object});
        if (handed != mHandedIn.end()) {
            // Erased at zero, so an entry that is found stands for at least one reference and the
            // unsigned count cannot wrap.
            if (--handed->second == 0)
                mHandedIn.erase(handed);
            return;
        }
    }
    post(ref, reference_protocol::kAcquire);
}

// Posts even when acquire sent nothing: the server's +1 from handing the object over is what this
// -1 balances.
void SocketTransport::release(const ObjectRef& ref) {
    if (counted(ref))
        post(ref, reference_protocol::kRelease);
}

void SocketTransport::holdWith(HoldObject hold) {
    RemoteHolds::instance().setHold(hold);
}

// Returns true for both reference codes, even when the count is left alone; for any other code
// status stays untouched.
bool SocketTransport::takesOwn(uint32_t cookie, uint32_t code, status_t* status) {
    if (code != reference_protocol::kAcquire && code != reference_protocol::kRelease)
        return false;
    const pid_t holder = calling_socket::peer().pid;
    bool handedOut;
    {
        std::lock_guard<std::mutex> lock(mLock);
        handedOut = mHandedOut.count(cookie) != 0;
    }
    // Only an object this process has handed out can be held elsewhere: no
    // peer makes it keep counts of objects that never went out.
    if (holder > 0 && handedOut)
        RemoteHolds::instance().change(holder, cookie,
                                       code == reference_protocol::kAcquire ? 1 : -1);
    *status = OK;
    return true;
}

// Has to run before proxies are made from the request, or their acquire would find no record and
// post a second reference.
void SocketTransport::received(const Parcel& request) {
    adopt(request, calling_socket::peer().pid);
}

void SocketTransport::replying(const Parcel& reply) {
    handOff(reply, calling_socket::peer().pid);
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
    // The kernel names the process at the other end, and that pid becomes the process part of the
    // manager's reference.
    if (getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0)
        return -errno;
    // Reference and connection change under one lock, so managerConnection never pairs a new
    // manager with the old connection. The failures above leave the previous pair in place.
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
