/*
 * Turns a binder into the pid and object id that a parcel carries, and back. A local object goes
 * out through the object table and comes back as itself; a driver handle travels under pid
 * kDriverHandle, with the handle in place of the object id.
 */
#include "BinderRef.h"

#include <binder/Binder.h>
#include <binder/BinderServer.h>

#include "BpBinder.h"
#include "CurrentProcess.h"
#include "ObjectTable.h"
#include "transport/Transport.h"
#include "transport/driver/DriverProxy.h"

namespace android {

bool toBinderRef(const sp<IBinder>& binder, BinderRef* ref) {
    if (BBinder* local = binder->localBinder()) {
        *ref = {static_cast<uint32_t>(currentProcess()), ObjectTable::instance().publish(local)};
        return true;
    }
    if (auto* proxy = dynamic_cast<BpBinder*>(binder.get())) {
        *ref = proxy->ref();
        return true;
    }
    if (auto* proxy = dynamic_cast<DriverProxy*>(binder.get())) {
        *ref = {kDriverHandle, proxy->handle()};
        return true;
    }
    return false;
}

int32_t servingProcess(const sp<IBinder>& binder) {
    BinderRef ref;
    if (binder == nullptr || !toBinderRef(binder, &ref))
        return 0;
    // Pid 0 here marks a driver handle, not a process, so it must not be returned as one.
    if (ref.pid == kDriverHandle)
        return kServedThroughDriver;
    return static_cast<int32_t>(ref.pid);
}

sp<IBinder> fromBinderRef(const BinderRef& ref) {
    if (ref.pid == static_cast<uint32_t>(currentProcess())) {
        // An id the table does not find falls through to a proxy, so the result is never null.
        if (sp<BBinder> local = ObjectTable::instance().find(ref.objectId))
            return local;
    }
    if (ref.pid == kDriverHandle && onDriver())
        return new DriverProxy(ref.objectId);
    return new BpBinder(ref);
}

}  // namespace android
