#include "objects/BpBinder.h"

#include <binder/Parcel.h>

#include "transport/socket/Connection.h"
#include "transport/socket/ConnectionCache.h"

namespace android {

status_t BpBinder::transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) {
    std::shared_ptr<Connection> connection = ConnectionCache::instance().get(mRef.pid);
    if (!connection) {
        if (reply)
            reply->freeData();
        return DEAD_OBJECT;
    }
    return connection->transact(mRef.objectId, code, data, reply, flags);
}

}  // namespace android
