#pragma once

#include <memory>
#include <mutex>

#include "transport/Transport.h"

namespace android {

class Connection;

// The socket stand-in: an object is named by the process that serves it and
// its cookie there; transactions go over a Unix socket connection to that
// process (ConnectionCache), or to the service manager over a connection of
// its own, kept while the manager lives.
class SocketTransport : public Transport {
public:
    status_t transact(const ObjectRef& to, uint32_t code, const Parcel& data, Parcel* reply,
                      uint32_t flags) override;
    status_t transactWithin(const ObjectRef& to, uint32_t code, const Parcel& data, Parcel* reply,
                            std::chrono::milliseconds within) override;
    // No counts: a socket peer's objects live as long as they are published.
    void acquire(const ObjectRef& /*ref*/) override {}
    void release(const ObjectRef& /*ref*/) override {}
    bool isGone(const ObjectRef& ref) override;
    status_t manager(ObjectRef* out) override;
    ObjectRef localRef(uint32_t cookie) override;
    bool isLocal(const ObjectRef& ref, uint32_t* cookie) override;
    int32_t servingProcess(const ObjectRef& ref) override {
        return static_cast<int32_t>(ref.process);
    }
    CallingPeer caller() override;
    status_t callerProcess(UniqueFd* out) override;
    ProcessBinding processBinding() override;

private:
    status_t exchange(const ObjectRef& to, uint32_t code, const Parcel& data, Parcel* reply,
                      uint32_t flags, std::chrono::steady_clock::time_point deadline);
    // The manager's connection when ref names the manager reached last.
    std::shared_ptr<Connection> managerConnection(const ObjectRef& ref);

    std::mutex mLock;
    ObjectRef mManager;
    std::shared_ptr<Connection> mManagerConnection;
};

}  // namespace android
