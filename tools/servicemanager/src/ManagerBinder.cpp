#include "ManagerBinder.h"

#include <unistd.h>

#include <cerrno>

#include <binder/BinderServer.h>
#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <binder_private/TrustedUsers.h>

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
            return listPage(data, reply);
        case protocol::kAddService:
            return addService(data);
        case protocol::kRemoveOwnServices:
            return removeOwnServices();
        // What tells a client that a manager, not merely a socket, is there.
        case PING_TRANSACTION:
            return OK;
        default:
            return UNKNOWN_TRANSACTION;
    }
}

status_t ManagerBinder::listPage(const Parcel& data, Parcel* reply) const {
    uint64_t cursor = 0;
    if (protocol::readCursor(data, &cursor) != OK)
        return BAD_VALUE;
    const std::map<uint64_t, std::u16string>& names = mRegistry.inOrder();
    auto next = names.upper_bound(cursor);
    Parcel page;
    while (next != names.end() && page.dataSize() < protocol::kListPageBytes) {
        page.writeString16(String16(next->second.data(), next->second.size()));
        cursor = next->first;
        ++next;
    }
    reply->writeInt32(next != names.end() ? 1 : 0);
    protocol::writeCursor(reply, cursor);
    return reply->appendFrom(page);
}

status_t ManagerBinder::addService(const Parcel& data) {
    String16 name;
    sp<IBinder> binder;
    if (data.readString16(&name) != OK || data.readStrongBinder(&binder) != OK ||
        binder == nullptr) {
        return BAD_VALUE;
    }
    // Who sent this very message, as the kernel says: a process registers
    // only binders it serves itself, or it could make clients send their
    // calls to a process of its choosing.
    const CallingPeer caller = callingPeer();
    const bool mayRegister =
        isTrustedUser(caller.uid, geteuid()) || mAdmitted.count(caller.uid) != 0;
    // On the driver the kernel vouches that the sender holds the binder,
    // and a call through it reaches whoever serves it, as that caller.
    const int32_t server = servingProcess(binder);
    if (!mayRegister || caller.pid == 0 ||
        (server != caller.pid && server != kServedThroughDriver)) {
        return PERMISSION_DENIED;
    }
    const std::u16string wanted = units(name);
    if (!protocol::acceptableName(wanted))
        return BAD_VALUE;
    // The name lives as long as the sender does, whoever keeps the
    // connection it came on.
    ServiceRegistry::Registrant registrant;
    registrant.pid = caller.pid;
    registrant.uid = caller.uid;
    const status_t bound = callingProcess(&registrant.process);
    if (bound == -EACCES)
        return protocol::kProcessUnseen;
    if (bound != OK)
        return PERMISSION_DENIED;
    return mRegistry.add(wanted, binder, std::move(registrant));
}

status_t ManagerBinder::removeOwnServices() {
    // The sender's own names alone, by the process the kernel says sent
    // this: what its exit would drop a moment later.
    const CallingPeer caller = callingPeer();
    UniqueFd process;
    if (caller.pid == 0 || callingProcess(&process) != OK)
        return PERMISSION_DENIED;
    mRegistry.dropProcess(caller.pid);
    return OK;
}

}  // namespace android
