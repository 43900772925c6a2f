/*
 * Sends each transaction over the binder's own connection, adding the object id fixed at
 * construction.
 */
#include "objects/ConnectionBinder.h"

#include "transport/socket/Connection.h"

namespace android {

status_t ConnectionBinder::transact(uint32_t code, const Parcel& data, Parcel* reply,
                                    uint32_t flags) {
    return mConnection->transact(mObjectId, code, data, reply, flags);
}

}  // namespace android
