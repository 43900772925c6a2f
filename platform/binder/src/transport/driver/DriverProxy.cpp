/*
 * Forwards calls on one driver handle to the calling thread's DriverThread, and sends BC_ACQUIRE
 * and BC_RELEASE at the two ends of the proxy's life, except for handle 0.
 */
#include "DriverProxy.h"

#include <linux/android/binder.h>

#include <binder/Parcel.h>

#include "../Transport.h"
#include "DriverThread.h"

namespace android {

DriverProxy::DriverProxy(uint32_t handle) : mHandle(handle) {
    if (mHandle != kContextManager)
        DriverThread::sendReferenceCommand(BC_ACQUIRE, mHandle);
}

DriverProxy::~DriverProxy() {
    if (mHandle != kContextManager)
        DriverThread::sendReferenceCommand(BC_RELEASE, mHandle);
}

status_t DriverProxy::transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags) {
    DriverThread* thread = DriverThread::current();
    // Without a driver thread the reply is emptied, as on other failures, and DEAD_OBJECT is
    // returned when the transport itself reports no error.
    if (thread == nullptr) {
        if (reply != nullptr)
            reply->freeData();
        const status_t status = chosenTransport().status;
        return status != OK ? status : DEAD_OBJECT;
    }
    return thread->transact(mHandle, code, data, reply, flags);
}

}  // namespace android
