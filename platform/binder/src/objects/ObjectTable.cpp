#include "objects/ObjectTable.h"

namespace android {

ObjectTable& ObjectTable::instance() {
    // Never destroyed: a transaction may still arrive while statics go.
    static ObjectTable* table = new ObjectTable;
    return *table;
}

uint32_t ObjectTable::publish(BBinder* binder) {
    std::lock_guard<std::mutex> lock(mLock);
    auto known = mIdOf.find(binder);
    if (known != mIdOf.end())
        return known->second;
    const uint32_t id = mNextId++;
    mById.emplace(id, binder);
    mIdOf.emplace(binder, id);
    return id;
}

void ObjectTable::publishAs(BBinder* binder, uint32_t id) {
    std::lock_guard<std::mutex> lock(mLock);
    mById[id] = binder;
    mIdOf[binder] = id;
}

sp<BBinder> ObjectTable::find(uint32_t id) {
    std::lock_guard<std::mutex> lock(mLock);
    auto found = mById.find(id);
    return found != mById.end() ? found->second : nullptr;
}

}  // namespace android
