/*
 * Holds services in a map for lookups and their names in a separate list for listings, so a name
 * can be listed without being found.
 */
#include "in_process_manager.h"

#include "HostedService.h"

using android::IBinder;
using android::sp;
using android::status_t;
using android::String16;

void InProcessManager::add(const android::ServiceSpec& spec) {
    addService(String16(spec.name.c_str()), sp<IBinder>(new android::HostedService(spec, mRecord)));
}

void InProcessManager::addStale(const char* name) {
    mNames.add(String16(name));
}

status_t InProcessManager::checkService(const String16& name, sp<IBinder>* service) const {
    auto found = mServices.find(name);
    *service = found == mServices.end() ? nullptr : found->second;
    // An unknown name still returns OK, so callers must test the pointer for null.
    return android::OK;
}

status_t InProcessManager::listServices(android::Vector<String16>* names) {
    *names = mNames;
    return android::OK;
}

status_t InProcessManager::addService(const String16& name, const sp<IBinder>& service) {
    // emplace keeps the first entry: a duplicate changes neither map nor list.
    if (!mServices.emplace(name, service).second)
        return android::ALREADY_EXISTS;
    mNames.add(name);
    return android::OK;
}

status_t InProcessManager::removeOwnServices() {
    // Every service here is this process's own.
    mServices.clear();
    // Stale names go too.
    mNames = android::Vector<String16>();
    return android::OK;
}
