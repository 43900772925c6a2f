#include "ServiceManagerProxy.h"

#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>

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
    Parcel data, reply;
    Vector<String16> names;
    if (mManager->transact(protocol::kListServices, data, &reply) != OK)
        return names;
    String16 name;
    while (reply.readString16(&name) == OK)
        names.add(name);
    return names;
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
