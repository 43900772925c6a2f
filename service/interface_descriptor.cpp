#include <service/interface_descriptor.h>

#include <binder/Parcel.h>

namespace service {

android::String16 query_interface_descriptor(const android::sp<android::IBinder>& binder) {
    if (binder == nullptr)
        return android::String16();
    // The query carries nothing, not even an interface token.
    android::Parcel data;
    android::Parcel reply;
    if (binder->transact(android::IBinder::INTERFACE_TRANSACTION, data, &reply, 0) != android::OK) {
        return android::String16();
    }
    return reply.readString16();
}

}  // namespace service
