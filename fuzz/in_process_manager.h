#pragma once

#include <map>

#include <binder/IServiceManager.h>

#include "HostArguments.h"
#include "TransactionRecord.h"

// A service manager living in this process, holding the service host's own
// services, so the tool's command logic can run without IPC.
class InProcessManager : public android::IServiceManager {
public:
    void add(const android::ServiceSpec& spec);
    // Listed, but no longer found: a service that went away.
    void addStale(const char* name);

    android::status_t checkService(const android::String16& name,
                                   android::sp<android::IBinder>* service) const override;
    android::status_t listServices(android::Vector<android::String16>* names) override;
    android::status_t addService(const android::String16& name,
                                 const android::sp<android::IBinder>& service) override;
    android::status_t removeOwnServices() override;

private:
    // Never opened: nothing is recorded.
    android::TransactionRecord mRecord;
    android::Vector<android::String16> mNames;
    std::map<android::String16, android::sp<android::IBinder>> mServices;
};
