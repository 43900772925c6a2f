#pragma once

#include <binder/IBinder.h>

namespace android {

// A binder served by another process, reached through a driver handle. The
// proxy holds a strong reference on the handle for as long as it lives.
class DriverProxy : public IBinder {
public:
    // Handle 0, the context manager, needs no reference: the driver sends
    // it to whichever process is the manager at the time.
    static constexpr uint32_t kContextManager = 0;

    explicit DriverProxy(uint32_t handle);

    status_t transact(uint32_t code, const Parcel& data, Parcel* reply,
                      uint32_t flags = 0) override;

    uint32_t handle() const { return mHandle; }

protected:
    ~DriverProxy() override;

private:
    const uint32_t mHandle;
};

}  // namespace android
