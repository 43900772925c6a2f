#pragma once

#include <sys/types.h>

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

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
                            uint32_t flags, std::chrono::milliseconds within) override;
    void acquire(const ObjectRef& ref) override;
    void release(const ObjectRef& ref) override;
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

    void holdWith(HoldObject hold) override;
    bool takesOwn(uint32_t cookie, uint32_t code, status_t* status) override;
    void received(const Parcel& request) override;
    void replying(const Parcel& reply) override;

private:
    using RefKey = std::pair<uint32_t, uint32_t>;

    // Counted: an object of another process than this one, other than the
    // manager's, which lives as long as the manager does.
    static bool counted(const ObjectRef& ref);
    // This process's own objects in parcel, held for process to as they go.
    void handOff(const Parcel& parcel, pid_t to);
    // The objects of process from in parcel, which that process held for
    // this one as it sent them: the proxies made of them take those.
    void adopt(const Parcel& parcel, pid_t from);
    // Tells the process that serves ref of a reference taken or given back.
    static void post(const ObjectRef& ref, uint32_t code);
    status_t exchange(const ObjectRef& to, uint32_t code, const Parcel& data, Parcel* reply,
                      uint32_t flags, std::chrono::steady_clock::time_point deadline);

    // The manager's connection when ref names the manager reached last.
    std::shared_ptr<Connection> managerConnection(const ObjectRef& ref);

    std::mutex mLock;
    ObjectRef mManager;
    std::shared_ptr<Connection> mManagerConnection;
    // References handed to this process not yet taken by a proxy.
    std::map<RefKey, size_t> mHandedIn;
    // This process's objects handed to another: the only ones another may
    // take a reference on.
    std::set<uint32_t> mHandedOut;
};

}  // namespace android
