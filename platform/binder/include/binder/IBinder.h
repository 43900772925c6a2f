#pragma once

#include <chrono>
#include <cstdint>

#include <binder/CallingPeer.h>
#include <utils/Errors.h>
#include <utils/Export.h>
#include <utils/RefBase.h>
#include <utils/StrongPointer.h>

namespace android {

class BBinder;
class Parcel;

// An object that answers transactions, in this process (BBinder) or in
// another one (a proxy obtained from a parcel or the service manager).
class ANDROID_API IBinder : public RefBase {
public:
    enum : uint32_t {
        FIRST_CALL_TRANSACTION = 0x00000001,
        LAST_CALL_TRANSACTION = 0x00ffffff,
        // Asks the object for its interface descriptor: '_NTF'.
        INTERFACE_TRANSACTION = 0x5F4E5446,
        // Asks whether the object answers at all: '_PNG'. The service
        // manager answers it OK, so that a client knows a manager is there,
        // not merely a socket.
        PING_TRANSACTION = 0x5F504E47,
    };
    enum : uint32_t {
        // A transaction whose reply no one waits for: on the binder driver
        // it is queued for the object and the call returns at once, with no
        // reply; the socket stand-in waits for the reply as for any call.
        FLAG_ONEWAY = 0x00000001,
    };

    // Sends a transaction with the given code and data; fills reply with the
    // answer. Returns 0 on success, a negative status otherwise.
    virtual status_t transact(uint32_t code, const Parcel& data, Parcel* reply,
                              uint32_t flags = 0) = 0;
    // The same for an exchange that must be answered within within (see
    // exchangeDeadline()): past it, -ETIMEDOUT with reply empty, and the late
    // answer, should it come, is dropped. With FLAG_ONEWAY, a transport that
    // can do without a reply waits for none. A local object answers it as
    // transact() does.
    virtual status_t transactWithin(std::chrono::milliseconds within, uint32_t code,
                                    const Parcel& data, Parcel* reply, uint32_t flags = 0);

    // This object when it lives in this process, null for a proxy.
    virtual BBinder* localBinder() { return nullptr; }

protected:
    ~IBinder() override = default;
};

// The process that serves binder (this one for a local binder), or 0 for
// null or a binder of a kind that cannot leave the process, or
// kServedThroughDriver (CallingPeer.h).
ANDROID_API int32_t servingProcess(const sp<IBinder>& binder);

}  // namespace android
