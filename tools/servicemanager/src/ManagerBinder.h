#pragma once

#include <sys/types.h>

#include <set>

#include <binder/Binder.h>

#include "ServiceRegistry.h"

namespace android {

// The manager object clients reach at the manager's address: it answers
// the registry's transactions. Any user may check and list; root, the
// manager's own user and the users admitted may register.
class ManagerBinder : public BBinder {
public:
    ManagerBinder(ServiceRegistry& registry, std::set<uid_t> admitted)
        : mRegistry(registry), mAdmitted(std::move(admitted)) {}

protected:
    status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) override;

private:
    status_t addService(const Parcel& data);
    status_t removeOwnServices();
    status_t listPage(const Parcel& data, Parcel* reply) const;

    ServiceRegistry& mRegistry;
    const std::set<uid_t> mAdmitted;
};

}  // namespace android
