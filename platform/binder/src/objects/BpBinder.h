#pragma once

#include <binder/IBinder.h>

#include "wire/ObjectRef.h"

namespace android {

// A binder served by another process: each transaction goes through the
// process's transport to the object ref names.
class BpBinder : public IBinder {
public:
    explicit BpBinder(const ObjectRef& ref);

    status_t transact(uint32_t code, const Parcel& data, Parcel* reply,
                      uint32_t flags = 0) override;
    status_t transactWithin(std::chrono::milliseconds within, uint32_t code, const Parcel& data,
                            Parcel* reply, uint32_t flags = 0) override;

    const ObjectRef& ref() const { return mRef; }

protected:
    ~BpBinder() override;

private:
    const ObjectRef mRef;
};

}  // namespace android
