#include <binder/Binder.h>

#include "objects/ObjectTable.h"

namespace android {

// A local object, or a binder of a kind no transport carries: nothing to
// leave behind, so no deadline to keep.
status_t IBinder::transactWithin(std::chrono::milliseconds /*within*/, uint32_t code,
                                 const Parcel& data, Parcel* reply, uint32_t flags) {
    return transact(code, data, reply, flags);
}

BBinder::~BBinder() {
    ObjectTable::instance().forget(this);
}

status_t BBinder::transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) {
    data.setDataPosition(0);
    return onTransact(code, data, reply, flags);
}

status_t BBinder::onTransact(uint32_t /*code*/, const Parcel& /*data*/, Parcel* /*reply*/,
                             uint32_t /*flags*/) {
    return UNKNOWN_TRANSACTION;
}

}  // namespace android
