/*
 * Forwards each transaction on a remote object to the process's transport, with or without a time
 * bound, and ties one acquire and one release of the same reference to the proxy's life.
 */
#include "objects/BpBinder.h"

#include "transport/Transport.h"

namespace android {

BpBinder::BpBinder(const ObjectRef& ref) : mRef(ref) {
    processTransport().acquire(mRef);
}

BpBinder::~BpBinder() {
    processTransport().release(mRef);
}

status_t BpBinder::transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) {
    return processTransport().transact(mRef, code, data, reply, flags);
}

status_t BpBinder::transactWithin(std::chrono::milliseconds within, uint32_t code,
                                  const Parcel& data, Parcel* reply, uint32_t flags) {
    return processTransport().transactWithin(mRef, code, data, reply, flags, within);
}

}  // namespace android
