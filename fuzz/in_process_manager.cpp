#include "in_process_manager.h"

#include <binder/Parcel.h>

using android::IBinder;
using android::Parcel;
using android::sp;
using android::status_t;
using android::String16;

namespace {

class SampleService : public android::BBinder {
public:
    SampleService(const char* descriptor, InProcessManager::Behaviour behaviour)
        : mDescriptor(descriptor), mBehaviour(behaviour) {}

protected:
    status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t) override {
        if (code == IBinder::INTERFACE_TRANSACTION) {
            if (mBehaviour == InProcessManager::Behaviour::NoDescriptor) {
                return android::UNKNOWN_TRANSACTION;
            }
            return reply->writeString16(mDescriptor);
        }
        if (mBehaviour == InProcessManager::Behaviour::Fail)
            return android::UNKNOWN_TRANSACTION;
        reply->writeInt32(static_cast<int32_t>(code));
        return reply->appendFrom(data);
    }

private:
    String16 mDescriptor;
    InProcessManager::Behaviour mBehaviour;
};

}  // namespace

void InProcessManager::add(const char* name, const char* descriptor, Behaviour behaviour) {
    addService(String16(name), sp<IBinder>(new SampleService(descriptor, behaviour)));
}

void InProcessManager::addStale(const char* name) {
    mNames.add(String16(name));
}

sp<IBinder> InProcessManager::checkService(const String16& name) const {
    auto found = mServices.find(name);
    return found == mServices.end() ? nullptr : found->second;
}

android::Vector<String16> InProcessManager::listServices() {
    return mNames;
}

status_t InProcessManager::addService(const String16& name, const sp<IBinder>& service) {
    if (!mServices.emplace(name, service).second)
        return android::ALREADY_EXISTS;
    mNames.add(name);
    return android::OK;
}
