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

}  // namespace

sp<IServiceManager> defaultServiceManager() {
    std::lock_guard<std::mutex> lock(gLock);
    if (*gManager == nullptr) {
        std::shared_ptr<Connection> connection = Connection::open(address::forServiceManager());
        if (connection) {
            *gManager = new ServiceManagerProxy(
                new ConnectionBinder(std::move(connection), ObjectTable::kManagerObjectId));
        }
    }
    return *gManager;
}

}  // namespace android
