#include "ServiceManagerProxy.h"

#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <log/log.h>
#include <utils/StatusText.h>

namespace android {

namespace protocol = service_manager_protocol;

sp<IBinder> ServiceManagerProxy::checkService(const String16& name) const {
    Parcel data, reply;
    data.writeString16(name);
    if (mManager->transact(protocol::kCheckService, data, &reply) != OK)
        return nullptr;
    return reply.readStrongBinder();
}

Vector<String16> ServiceManagerProxy::listServices() {
    Vector<String16> names;
    // Page after page until the manager says none follow; a failed page
    // fails the whole list rather than cut it short unseen. The interface
    // has no way to tell a failure from an empty registry, so the log does.
    for (;;) {
        Parcel data, reply;
        data.writeInt32(static_cast<int32_t>(names.size()));
        int32_t more = 0;
        status_t status = mManager->transact(protocol::kListServices, data, &reply);
        if (status == OK)
            status = reply.readInt32(&more);
        if (status != OK) {
            __android_log_print(ANDROID_LOG_ERROR, "binder",
                                "a listing broke off (names received: %zu): %s", names.size(),
                                statusText(status));
            return Vector<String16>();
        }
        const size_t before = names.size();
        String16 name;
        while (reply.readString16(&name) == OK)
            names.add(name);
        if (more == 0 || names.size() == before)
            return names;
    }
}

status_t ServiceManagerProxy::addService(const String16& name, const sp<IBinder>& service) {
    Parcel data, reply;
    data.writeString16(name);
    status_t status = data.writeStrongBinder(service);
    if (status != OK)
        return status;
    return mManager->transact(protocol::kAddService, data, &reply);
}

}  // namespace android
