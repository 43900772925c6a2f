#include "ManagerBinder.h"

#include <unistd.h>

#include <binder/BinderServer.h>
#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <binder_private/TrustedUsers.h>

namespace android {

namespace protocol = service_manager_protocol;

namespace {

// Names a list reply carries at most, in bytes of the reply: far inside a
// message's limit, yet few pages for a large registry.
constexpr size_t kListPageBytes = 256 * 1024;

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
    while (next != names.end() && page.dataSize() < kListPageBytes) {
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
    if (!mayRegister || caller.pid == 0 || servingProcess(binder) != caller.pid) {
        return PERMISSION_DENIED;
    }
    const std::u16string wanted = units(name);
    if (!protocol::acceptableName(wanted))
        return BAD_VALUE;
    // The name lives as long as the sender does, whoever keeps the
    // connection it came on.
    ServiceRegistry::Registrant registrant;
    registrant.pid = caller.pid;
    registrant.process = callingProcess();
    registrant.uid = caller.uid;
    if (!registrant.process.valid())
        return PERMISSION_DENIED;
    return mRegistry.add(wanted, binder, std::move(registrant));
}

}  // namespace android
