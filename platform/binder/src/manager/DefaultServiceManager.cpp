#include <binder/IServiceManager.h>

#include <binder/ExchangeDeadline.h>
#include <binder/Parcel.h>

#include <cerrno>
#include <mutex>

#include "manager/ServiceManagerProxy.h"
#include "objects/BpBinder.h"
#include "transport/Transport.h"
#include "transport/driver/DriverTransport.h"

namespace android {

namespace {

std::mutex gLock;
// Never destroyed, so that static destructors may still reach the manager.
sp<IServiceManager>* gManager = new sp<IServiceManager>;
// The manager's object, watched for the manager going away.
ObjectRef gManagerRef;

// Whether the peer answers a ping as a manager, in time: a socket that
// accepts and hangs up or never answers, or a process serving something
// else, is no manager.
bool answersAsManager(const sp<IBinder>& manager) {
    Parcel data, reply;
    return manager->transactWithin(exchangeDeadline(), IBinder::PING_TRANSACTION, data, &reply) ==
           OK;
}

}  // namespace

status_t defaultServiceManager(sp<IServiceManager>* manager) {
    std::lock_guard<std::mutex> lock(gLock);
    Transport& transport = processTransport();
    // A manager that went away may have been started again: connect anew.
    if (*gManager != nullptr && transport.isGone(gManagerRef))
        *gManager = nullptr;
    if (*gManager == nullptr) {
        ObjectRef ref;
        if (const status_t status = transport.manager(&ref); status != OK)
            return status;
        sp<IBinder> binder = new BpBinder(ref);
        if (!answersAsManager(binder)) {
            // As if nothing listened there.
            return -ECONNREFUSED;
        }
        gManagerRef = ref;
        *gManager = new ServiceManagerProxy(std::move(binder));
    }
    *manager = *gManager;
    return OK;
}

bool defaultServiceManagerMovedToDriver() {
    return driverTransport() == nullptr && managerAnswersOnDefaultDevice();
}

std::string defaultServiceManagerProblem() {
    std::string problem = processTransport().managerProblem();
    return problem.empty() ? deviceProblem() : problem;
}

sp<IServiceManager> defaultServiceManager() {
    sp<IServiceManager> manager;
    defaultServiceManager(&manager);
    return manager;
}

}  // namespace android
