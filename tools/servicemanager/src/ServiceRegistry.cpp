#include "ServiceRegistry.h"

namespace android {

void ServiceRegistry::addStale(const std::u16string& name) {
    if (mByName.count(name) != 0)
        return;
    mByName[name].place = mOrder.insert(mOrder.end(), name);
}

status_t ServiceRegistry::add(const std::u16string& name, const sp<IBinder>& binder,
                              uint64_t owner) {
    auto found = mByName.find(name);
    if (found != mByName.end() && found->second.binder != nullptr)
        return ALREADY_EXISTS;
    if (found == mByName.end()) {
        found = mByName.emplace(name, Entry{}).first;
        found->second.place = mOrder.insert(mOrder.end(), name);
    }
    found->second.binder = binder;
    found->second.owner = owner;
    mNamesOf[owner].push_back(name);
    return OK;
}

sp<IBinder> ServiceRegistry::check(const std::u16string& name) const {
    auto found = mByName.find(name);
    return found != mByName.end() ? found->second.binder : nullptr;
}

void ServiceRegistry::dropOwner(uint64_t owner) {
    auto names = mNamesOf.find(owner);
    if (names == mNamesOf.end())
        return;
    for (const std::u16string& name : names->second) {
        auto found = mByName.find(name);
        if (found == mByName.end() || found->second.owner != owner)
            continue;
        mOrder.erase(found->second.place);
        mByName.erase(found);
    }
    mNamesOf.erase(names);
}

}  // namespace android
