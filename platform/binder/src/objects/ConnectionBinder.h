#pragma once

#include <memory>

#include <binder/IBinder.h>

namespace android {

class Connection;

// A remote object reached through a connection of its own rather than the
// shared cache: the service manager, whose connection must stay open as long
// as the registrations made over it.
class ConnectionBinder : public IBinder {
public:
    ConnectionBinder(std::shared_ptr<Connection> connection, uint32_t objectId)
        : mConnection(std::move(connection)), mObjectId(objectId) {}

    status_t transact(uint32_t code, const Parcel& data, Parcel* reply,
                      uint32_t flags = 0) override;

private:
    const std::shared_ptr<Connection> mConnection;
    const uint32_t mObjectId;
};

}  // namespace android
