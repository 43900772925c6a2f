#pragma once

#include <binder/IServiceManager.h>

namespace android {

// The client side of the service manager: each operation is one
// transaction to the manager object.
class ServiceManagerProxy : public IServiceManager {
public:
    explicit ServiceManagerProxy(sp<IBinder> manager) : mManager(std::move(manager)) {}

    sp<IBinder> checkService(const String16& name) const override;
    status_t listServices(Vector<String16>* names) override;
    status_t addService(const String16& name, const sp<IBinder>& service) override;
    status_t removeOwnServices() override;

private:
    const sp<IBinder> mManager;
};

}  // namespace android
