/*
 * Runs transactions on local objects: transact() rewinds the request and passes it to
 * onTransact(), whose default knows no code, and destruction withdraws the object from the table.
 */
#include <binder/Binder.h>

#include "objects/ObjectTable.h"

namespace android {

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
