#pragma once

#include <binder/Binder.h>

#include "ServiceRegistry.h"

namespace android {

// The manager object clients reach at the manager's address: it answers
// the registry's transactions.
class ManagerBinder : public BBinder {
public:
    explicit ManagerBinder(ServiceRegistry& registry) : mRegistry(registry) {}

protected:
    status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) override;

private:
    status_t addService(const Parcel& data);

    ServiceRegistry& mRegistry;
};

}  // namespace android
