#pragma once

#include <binder/IBinder.h>

#include "objects/BinderRef.h"

namespace android {

// A binder served by another process: each transaction goes over the
// connection to that process.
class BpBinder : public IBinder {
public:
    explicit BpBinder(const BinderRef& ref) : mRef(ref) {}

    status_t transact(uint32_t code, const Parcel& data, Parcel* reply,
                      uint32_t flags = 0) override;

    const BinderRef& ref() const { return mRef; }

private:
    const BinderRef mRef;
};

}  // namespace android
