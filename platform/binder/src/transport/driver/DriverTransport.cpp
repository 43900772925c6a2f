/*
 * Carries transactions to binder driver handles, either on the calling thread's own DriverThread
 * or, when a time limit is given, through bounded_exchange. References with process 0 name remote
 * handles, and those carrying this process's id name its own objects. Pings of handle 0 are taken
 * out of both paths and go through pingManager(), which also judges who answered and leaves its
 * finding, under a lock, for managerProblem().
 */
#include "transport/driver/DriverTransport.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include <binder/CallingPeer.h>
#include <binder/ExchangeDeadline.h>
#include <binder_private/TrustedUsers.h>

#include <utils/Descriptor.h>
#include "transport/driver/BoundedExchange.h"
#include "transport/driver/DriverProcess.h"
#include "transport/driver/DriverThread.h"
#include "transport/socket/CurrentProcess.h"

namespace android {

namespace {

// Handle 0 names the context manager in every process; the driver sends it
// to whichever process is the manager at the time, so it needs no reference.
constexpr uint32_t kContextManager = 0;

}  // namespace

DriverTransport* driverTransport() {
    // The cast gives null when the process's transport is of another kind, so callers must test
    // the result.
    return dynamic_cast<DriverTransport*>(&processTransport());
}

status_t DriverTransport::transact(const ObjectRef& to, uint32_t code, const Parcel& data,
                                   Parcel* reply, uint32_t flags) {
    DriverThread* thread = DriverThread::current();
    // A reference of this process's own whose object has gone.
    if (thread == nullptr || to.process != 0) {
        // The reply is emptied on this early return too, so a reused Parcel cannot show an earlier
        // answer.
        if (reply != nullptr)
            reply->freeData();
        return thread == nullptr ? mStatus : DEAD_OBJECT;
    }
    // A ping asks whether a usable manager is there, so the replier's uid matters as well as the
    // answer. Other codes sent to handle 0 go on without that check.
    if (to.object == kContextManager && code == kPingTransaction) {
        if (reply != nullptr)
            reply->freeData();
        return pingManager(exchangeDeadline());
    }
    return thread->transact(to.object, code, data, reply, flags);
}

status_t DriverTransport::transactWithin(const ObjectRef& to, uint32_t code, const Parcel& data,
                                         Parcel* reply, uint32_t flags,
                                         std::chrono::milliseconds within) {
    // A one-way transaction is queued for its object at once.
    if (DriverThread::current() == nullptr || to.process != 0 || (flags & TF_ONE_WAY) != 0)
        return transact(to, code, data, reply, flags);
    if (to.object == kContextManager && code == kPingTransaction) {
        if (reply != nullptr)
            reply->freeData();
        return pingManager(within);
    }
    return bounded_exchange::transact(to.object, code, data, reply, within);
}

status_t DriverTransport::pingManager(std::chrono::milliseconds within) {
    uid_t replier = 0;
    Parcel none, reply;
    const status_t status = bounded_exchange::transact(kContextManager, kPingTransaction, none,
                                                       &reply, within, &replier);
    // Stays empty on success and on failures other than a timeout, so storing it below also clears
    // what an earlier ping left. The seconds are rounded down: 2500 ms reads as "2 s".
    std::string problem;
    if (status == -ETIMEDOUT)
        problem = "the manager on " + mProcess->path() + " did not answer within " +
                  std::to_string(within.count() / 1000) + " s";
    else if (status == OK && !isTrustedUser(replier, geteuid()))
        problem = "the manager on " + mProcess->path() + " runs as uid " + std::to_string(replier);
    {
        const std::lock_guard<std::mutex> lock(mProblemLock);
        mManagerProblem = problem;
    }
    // Every failure becomes DEAD_OBJECT, including an answer that arrived with status OK from a
    // user who is not trusted.
    return status == OK && problem.empty() ? OK : DEAD_OBJECT;
}

std::string DriverTransport::managerProblem() {
    const std::lock_guard<std::mutex> lock(mProblemLock);
    return mManagerProblem;
}

void DriverTransport::acquire(const ObjectRef& ref) {
    if (mProcess != nullptr && ref.process == 0 && ref.object != kContextManager)
        DriverThread::sendReferenceCommand(*mProcess, BC_ACQUIRE, ref.object);
}

void DriverTransport::release(const ObjectRef& ref) {
    // The condition must match the one in acquire(), or the driver's count for a handle would
    // drift.
    if (mProcess != nullptr && ref.process == 0 && ref.object != kContextManager)
        DriverThread::sendReferenceCommand(*mProcess, BC_RELEASE, ref.object);
}

bool DriverTransport::isGone(const ObjectRef& ref) {
    // The manager: a new one may have taken handle 0 since; a ping tells.
    if (ref.process == 0 && ref.object == kContextManager) {
        Parcel none, reply;
        return transactWithin(ref, kPingTransaction, none, &reply, 0, exchangeDeadline()) != OK;
    }
    // For other references this is no proof of life: nothing is asked, and a dead object shows
    // itself when a transaction fails.
    return false;
}

status_t DriverTransport::manager(ObjectRef* out) {
    // Nothing is sent here, so OK does not mean that a manager is running; a ping finds that out.
    if (mProcess == nullptr)
        return mStatus;
    *out = {0, kContextManager};
    return OK;
}

ObjectRef DriverTransport::localRef(uint32_t cookie) {
    // With process id 1234 and cookie 7 this gives {1234, 7}. isLocal() turns that back into 7,
    // while transact() answers it with DEAD_OBJECT because its process is not 0.
    return {static_cast<uint32_t>(currentProcess()), cookie};
}

bool DriverTransport::isLocal(const ObjectRef& ref, uint32_t* cookie) {
    if (ref.process != static_cast<uint32_t>(currentProcess()))
        return false;
    *cookie = ref.object;
    return true;
}

int32_t DriverTransport::servingProcess(const ObjectRef& ref) {
    return ref.process == 0 ? kServedThroughDriver : static_cast<int32_t>(ref.process);
}

CallingPeer DriverTransport::caller() {
    return DriverThread::caller();
}

status_t DriverTransport::callerProcess(UniqueFd* out) {
    // The sender of a two-way transaction waits in the driver for the reply
    // being made: its id names it, and no other process, until then.
    const CallingPeer peer = DriverThread::caller();
    if (peer.pid == 0)
        return PERMISSION_DENIED;
    UniqueFd sender;
    if (takeDescriptor(static_cast<int>(syscall(SYS_pidfd_open, peer.pid, 0)), &sender) != OK)
        return PERMISSION_DENIED;
    pollfd exited{sender.get(), POLLIN, 0};
    // A process descriptor turns readable when its process exits, so with no waiting 0 means still
    // alive. Checking after the open matters: the id was then still held by the sender, not
    // reused. A poll error is refused as well, and out is left untouched.
    if (poll(&exited, 1, 0) != 0)
        return PERMISSION_DENIED;
    *out = std::move(sender);
    return OK;
}

}  // namespace android
