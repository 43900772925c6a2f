#pragma once

#include <map>

#include <binder/Binder.h>
#include <binder/IServiceManager.h>

// A service manager living in this process, with services that answer as
// the service host's do, so the tool's command logic can run without IPC.
class InProcessManager : public android::IServiceManager {
public:
    enum class Behaviour { Echo, Fail, NoDescriptor };

    void add(const char* name, const char* descriptor, Behaviour behaviour);
    // Listed, but no longer found: a service that went away.
    void addStale(const char* name);

    android::sp<android::IBinder> checkService(const android::String16& name) const override;
    android::Vector<android::String16> listServices() override;
    android::status_t addService(const android::String16& name,
                                 const android::sp<android::IBinder>& service) override;

private:
    android::Vector<android::String16> mNames;
    std::map<android::String16, android::sp<android::IBinder>> mServices;
};
