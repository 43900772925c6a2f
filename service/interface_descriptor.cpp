#include <service/interface_descriptor.h>

#include <binder/ExchangeDeadline.h>
#include <binder/Parcel.h>

namespace service {

android::String16 query_interface_descriptor(const android::sp<android::IBinder>& binder) {
    if (binder == nullptr)
        return android::String16();
    // The query carries nothing, not even an interface token. A service
    // that does not answer in time answers as one whose query fails.
    android::Parcel data;
    android::Parcel reply;
    if (binder->transactWithin(android::exchangeDeadline(), android::IBinder::INTERFACE_TRANSACTION,
                               data, &reply) != android::OK) {
        return android::String16();
    }
    return reply.readString16();
}

}  // namespace service
