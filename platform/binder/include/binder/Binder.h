#pragma once

#include <binder/IBinder.h>
#include <binder/Parcel.h>

namespace android {

// A binder object living in this process. A service overrides onTransact.
class ANDROID_API BBinder : public IBinder {
public:
    BBinder() = default;

    // Rewinds data and hands the transaction to onTransact.
    status_t transact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags = 0) final;
    BBinder* localBinder() final { return this; }

protected:
    // Ends the object's publication: a transaction that arrives for it
    // afterwards fails with DEAD_OBJECT.
    ~BBinder() override;

    // The default answers every code with UNKNOWN_TRANSACTION.
    virtual status_t onTransact(uint32_t code, const Parcel& data, Parcel* reply, uint32_t flags);
};

}  // namespace android
