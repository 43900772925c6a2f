#include <binder/IServiceManager.h>

#include <binder/Parcel.h>

#include <cerrno>
#include <mutex>

#include "Address.h"
#include "Connection.h"
#include "ConnectionBinder.h"
#include "ObjectTable.h"
#include "ServiceManagerProxy.h"
#include "transport/Transport.h"
#include "transport/driver/DriverProxy.h"

namespace android {

namespace {

std::mutex gLock;
// Never destroyed, so that static destructors may still reach the manager.
sp<IServiceManager>* gManager = new sp<IServiceManager>;
// The connection gManager talks over, watched for the manager going away.
std::shared_ptr<Connection>* gConnection = new std::shared_ptr<Connection>;

// Whether the peer answers a ping as a manager: a socket that accepts and
// hangs up, or a process serving something else, is no manager.
bool answersAsManager(const sp<IBinder>& manager) {
    Parcel data, reply;
    return manager->transact(IBinder::PING_TRANSACTION, data, &reply) == OK;
}

// On the driver: the context manager, reached at handle 0. The driver sends
// handle 0 to whichever process is the manager when it is called, so a
// manager that went away is seen by a ping that fails, and the next one
// that answers is a new one.
sp<IServiceManager> driverServiceManager() {
    if (const status_t status = chosenTransport().status; status != OK) {
        errno = -status;
        return nullptr;
    }
    static const sp<IBinder> contextManager = new DriverProxy(DriverProxy::kContextManager);
    if (!answersAsManager(contextManager)) {
        *gManager = nullptr;
        errno = ECONNREFUSED;
        return nullptr;
    }
    if (*gManager == nullptr)
        *gManager = new ServiceManagerProxy(contextManager);
    return *gManager;
}

}  // namespace

sp<IServiceManager> defaultServiceManager() {
    std::lock_guard<std::mutex> lock(gLock);
    if (onDriver())
        return driverServiceManager();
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
        std::shared_ptr<Connection> connection = Connection::open(std::move(socket));
        sp<IBinder> binder = new ConnectionBinder(connection, ObjectTable::kManagerObjectId);
        if (!answersAsManager(binder)) {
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
