#include "ManagerBinder.h"

#include <binder/BinderServer.h>
#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>

namespace android {

namespace protocol = service_manager_protocol;

namespace {
std::u16string units(const String16& text) {
    return std::u16string(text.c_str(), text.size());
}
}  // namespace

status_t ManagerBinder::onTransact(uint32_t code, const Parcel& data, Parcel* reply,
                                   uint32_t /*flags*/) {
    String16 name;
    switch (code) {
        case protocol::kCheckService:
            if (data.readString16(&name) != OK)
                return BAD_VALUE;
            return reply->writeStrongBinder(mRegistry.check(units(name)));
        case protocol::kListServices:
            for (const std::u16string& listed : mRegistry.list()) {
                reply->writeString16(String16(listed.data(), listed.size()));
            }
            return OK;
        case protocol::kAddService:
            return addService(data);
        default:
            return UNKNOWN_TRANSACTION;
    }
}

status_t ManagerBinder::addService(const Parcel& data) {
    String16 name;
    sp<IBinder> binder;
    if (data.readString16(&name) != OK || data.readStrongBinder(&binder) != OK ||
        binder == nullptr) {
        return BAD_VALUE;
    }
    // A process registers only binders it serves itself; otherwise it could
    // make clients send their calls to a process of its choosing.
    const CallingPeer caller = callingPeer();
    if (servingProcess(binder) != caller.pid)
        return PERMISSION_DENIED;
    return mRegistry.add(units(name), binder, caller.connectionId);
}

}  // namespace android
