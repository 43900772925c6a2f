#pragma once

#include <chrono>
#include <mutex>
#include <string>

#include "transport/Transport.h"

namespace android {

class DriverProcess;

// The kernel's binder driver: a remote object is a handle of this process's
// (process 0 in its reference), the service manager is handle 0, and a
// local object is named by its cookie. The driver counts the references, says
// who calls, and delivers each transaction to the process that serves it.
class DriverTransport : public Transport {
public:
    // Over process; when it is null, every operation fails with status, and
    // problem says why.
    DriverTransport(const DriverProcess* process, status_t status, std::string problem)
        : mProcess(process), mStatus(status), mProblem(std::move(problem)) {}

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
    // kServedThroughDriver for a handle: the driver does not say whose it is.
    int32_t servingProcess(const ObjectRef& ref) override;
    CallingPeer caller() override;
    status_t callerProcess(UniqueFd* out) override;
    ProcessBinding processBinding() override { return ProcessBinding::WaitingSender; }

    // Why the last ping of the manager failed, when it was answered by a
    // user this process does not trust (see isTrustedUser()) or not in time.
    std::string managerProblem() override;

    const DriverProcess* process() const { return mProcess; }
    status_t status() const { return mStatus; }
    const std::string& problem() const { return mProblem; }

private:
    // The caller's ping of the manager, answered within within: a process
    // of a user other than root or this one's that became the context
    // manager answers as none.
    status_t pingManager(std::chrono::milliseconds within);

    const DriverProcess* const mProcess;
    const status_t mStatus;
    const std::string mProblem;
    std::mutex mProblemLock;
    std::string mManagerProblem;
};

// This process's driver transport, or null on the socket stand-in.
DriverTransport* driverTransport();

}  // namespace android
