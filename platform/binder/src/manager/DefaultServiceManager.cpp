#include <binder/IServiceManager.h>

#include <binder/Parcel.h>

#include <sys/socket.h>
#include <sys/time.h>

#include <cerrno>
#include <chrono>
#include <mutex>

#include "manager/ServiceManagerProxy.h"
#include "objects/ConnectionBinder.h"
#include "objects/ObjectTable.h"
#include "transport/socket/Address.h"
#include "transport/socket/Connection.h"

namespace android {

namespace {

std::mutex gLock;
// Never destroyed, so that static destructors may still reach the manager.
sp<IServiceManager>* gManager = new sp<IServiceManager>;
// The connection gManager talks over, watched for the manager going away.
std::shared_ptr<Connection>* gConnection = new std::shared_ptr<Connection>;

// Bounds each send and receive on socket to limit; zero lets them wait for
// as long as they must.
void limitWaits(int socket, std::chrono::milliseconds limit) {
    const timeval wait{static_cast<time_t>(limit.count() / 1000),
                       static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}

// Whether the peer answers a ping as a manager, in time: a socket that
// accepts and hangs up or never answers, or a process serving something
// else, is no manager. Only the ping is bounded; a request the manager
// answers later may take what it takes.
bool answersAsManager(const sp<IBinder>& manager, int socket) {
    limitWaits(socket, kManagerPingDeadline);
    Parcel data, reply;
    const bool answered = manager->transact(IBinder::PING_TRANSACTION, data, &reply) == OK;
    limitWaits(socket, std::chrono::milliseconds::zero());
    return answered;
}

}  // namespace

sp<IServiceManager> defaultServiceManager() {
    std::lock_guard<std::mutex> lock(gLock);
    // A manager that went away may have been started again: connect anew.
    if (*gConnection && ((*gConnection)->broken() || (*gConnection)->peerGone())) {
        *gManager = nullptr;
        gConnection->reset();
    }
    if (*gManager == nullptr) {
        UniqueFd socket;
        if (const status_t status = address::connectToManager(&socket); status != OK) {
            errno = -status;
            return nullptr;
        }
        const int socketFd = socket.get();
        std::shared_ptr<Connection> connection = Connection::open(std::move(socket));
        sp<IBinder> binder = new ConnectionBinder(connection, ObjectTable::kManagerObjectId);
        if (!answersAsManager(binder, socketFd)) {
            // As if nothing listened there.
            errno = ECONNREFUSED;
            return nullptr;
        }
        *gConnection = std::move(connection);
        *gManager = new ServiceManagerProxy(std::move(binder));
    }
    return *gManager;
}

}  // namespace android
