#include <binder/IServiceManager.h>

#include <mutex>

#include "Address.h"
#include "Connection.h"
#include "ConnectionBinder.h"
#include "ObjectTable.h"
#include "ServiceManagerProxy.h"

namespace android {

namespace {

std::mutex gLock;
// Never destroyed, so that static destructors may still reach the manager.
sp<IServiceManager>* gManager = new sp<IServiceManager>;
// The connection gManager talks over, watched for the manager going away.
std::shared_ptr<Connection>* gConnection = new std::shared_ptr<Connection>;

}  // namespace

sp<IServiceManager> defaultServiceManager() {
    std::lock_guard<std::mutex> lock(gLock);
    // A manager that went away may have been started again: connect anew.
    if (*gConnection && ((*gConnection)->broken() || (*gConnection)->peerGone())) {
        *gManager = nullptr;
        gConnection->reset();
    }
    if (*gManager == nullptr) {
        std::shared_ptr<Connection> connection = Connection::open(address::connectToManager());
        if (connection) {
            *gConnection = connection;
            *gManager = new ServiceManagerProxy(
                new ConnectionBinder(std::move(connection), ObjectTable::kManagerObjectId));
        }
    }
    return *gManager;
}

}  // namespace android
