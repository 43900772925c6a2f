#pragma once

#include <binder/IServiceManager.h>

namespace android {

// The client side of the service manager: each operation is one
// transaction to the manager object.
class ServiceManagerProxy : public IServiceManager {
public:
    explicit ServiceManagerProxy(sp<IBinder> manager) : mManager(std::move(manager)) {}

    status_t checkService(const String16& name, sp<IBinder>* service) const override;
    status_t listServices(Vector<String16>* names) override;
    status_t addService(const String16& name, const sp<IBinder>& service) override;
    status_t removeOwnServices() override;

private:
    // One transaction to the manager, answered within exchangeDeadline().
    status_t ask(uint32_t code, const Parcel& data, Parcel* reply) const;

    const sp<IBinder> mManager;
};

}  // namespace android
