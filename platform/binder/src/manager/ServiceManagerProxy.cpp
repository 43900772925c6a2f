#include "manager/ServiceManagerProxy.h"

#include <string>
#include <unordered_set>
#include <utility>

#include <binder/ExchangeDeadline.h>
#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>

namespace android {

namespace protocol = service_manager_protocol;

status_t ServiceManagerProxy::ask(uint32_t code, const Parcel& data, Parcel* reply) const {
    return mManager->transactWithin(exchangeDeadline(), code, data, reply);
}

status_t ServiceManagerProxy::checkService(const String16& name, sp<IBinder>* service) const {
    *service = nullptr;
    Parcel data, reply;
    data.writeString16(name);
    status_t status = ask(protocol::kCheckService, data, &reply);
    // A reply that holds no binder, not even a null one, is no answer.
    if (status == OK)
        status = reply.readStrongBinder(service);
    if (status != OK)
        *service = nullptr;
    return status;
}

status_t ServiceManagerProxy::listServices(Vector<String16>* names) {
    *names = Vector<String16>();
    Vector<String16> found;
    // A name registered again while the list is read comes again after the
    // cursor: it is listed once, where it came first.
    std::unordered_set<std::u16string> listed;
    uint64_t cursor = 0;
    // Page after page until the manager says none follow; a failed page
    // fails the whole list rather than cut it short unseen.
    for (;;) {
        Parcel data, reply;
        protocol::writeCursor(&data, cursor);
        int32_t more = 0;
        uint64_t next = 0;
        status_t status = ask(protocol::kListServices, data, &reply);
        if (status == OK)
            status = reply.readInt32(&more);
        if (status == OK)
            status = protocol::readCursor(reply, &next);
        if (status != OK)
            return status;
        String16 name;
        while (reply.readString16(&name) == OK) {
            if (listed.emplace(name.c_str(), name.size()).second)
                found.add(name);
        }
        // A cursor that does not move on would ask for the same page again.
        if (more == 0 || next <= cursor) {
            *names = std::move(found);
            return OK;
        }
        cursor = next;
    }
}

status_t ServiceManagerProxy::addService(const String16& name, const sp<IBinder>& service) {
    Parcel data, reply;
    data.writeString16(name);
    status_t status = data.writeStrongBinder(service);
    if (status != OK)
        return status;
    return ask(protocol::kAddService, data, &reply);
}

status_t ServiceManagerProxy::removeOwnServices() {
    Parcel none, reply;
    return ask(protocol::kRemoveOwnServices, none, &reply);
}

}  // namespace android
