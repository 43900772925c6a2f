#include "Adder.h"

#include <binder/Parcel.h>
#include <utils/String16.h>

#include <cstdint>

#include "IAdder.h"

using android::OK;
using android::Parcel;
using android::status_t;
using android::String16;

namespace adder {

status_t Adder::onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) {
    // Asked by `service list` and `service call`: the descriptor alone, as
    // a string, with no token before it.
    if (code == INTERFACE_TRANSACTION)
        return reply->writeString16(String16(kDescriptor));
    if (code != ADD)
        return BBinder::onTransact(code, data, reply, flags);

    // The token is a value of its own type: readString16 would fail here
    // with BAD_TYPE and leave it unread, and every read after it with it.
    String16 token;
    if (data.readInterfaceToken(&token) != OK || token != String16(kDescriptor))
        return android::PERMISSION_DENIED;
    int32_t a = 0;
    int32_t b = 0;
    status_t status = data.readInt32(&a);
    if (status == OK)
        status = data.readInt32(&b);
    if (status != OK)
        return status;
    // Wraps around rather than overflow, as 32-bit arithmetic on the wire.
    return reply->writeInt32(
        static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)));
}

}  // namespace adder
