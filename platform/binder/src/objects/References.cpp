/*
 * Maps binders to references and back: a local object travels by its cookie in the object table, a
 * proxy gives back the reference it was built with, and other kinds have none.
 */
#include "objects/References.h"

#include <binder/Binder.h>

#include "objects/BpBinder.h"
#include "objects/ObjectTable.h"
#include "transport/Transport.h"

namespace android {

bool toObjectRef(const sp<IBinder>& binder, ObjectRef* ref) {
    if (BBinder* local = binder->localBinder()) {
        *ref = processTransport().localRef(ObjectTable::instance().publish(local));
        return true;
    }
    if (auto* proxy = dynamic_cast<BpBinder*>(binder.get())) {
        *ref = proxy->ref();
        return true;
    }
    return false;
}

int32_t servingProcess(const sp<IBinder>& binder) {
    ObjectRef ref;
    // For a local object this also publishes it, as a side effect of making the reference.
    if (binder == nullptr || !toObjectRef(binder, &ref))
        return 0;
    return static_cast<int32_t>(ref.process);
}

sp<IBinder> fromObjectRef(const ObjectRef& ref) {
    uint32_t cookie = 0;
    if (processTransport().isLocal(ref, &cookie)) {
        if (sp<BBinder> local = ObjectTable::instance().find(cookie))
            return local;
    }
    return new BpBinder(ref);
}

}  // namespace android
