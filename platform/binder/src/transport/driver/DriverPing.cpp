/*
 * Bounds the wait for a driver transaction by making it on a detached thread while callers wait on
 * a condition variable. A caller raises asked; the thread transacts with the lock released, so
 * callers can still time out, then stores the result and raises answered to match.
 */
#include "transport/driver/DriverPing.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include <binder/Parcel.h>

#include "transport/driver/DriverThread.h"

namespace android {

namespace {

// The pinging thread's rounds: asked, and answered with status and replier.
struct Pinger {
    std::mutex lock;
    std::condition_variable changed;
    uint64_t asked = 0;
    uint64_t answered = 0;
    status_t status = OK;
    uid_t replier = 0;
};

[[noreturn]] void pingWhenAsked(Pinger* pinger) {
    std::unique_lock<std::mutex> lock(pinger->lock);
    for (;;) {
        pinger->changed.wait(lock, [pinger] { return pinger->asked > pinger->answered; });
        const uint64_t round = pinger->asked;
        lock.unlock();
        // Stays the answer when this process is not on the driver.
        status_t status = NO_INIT;
        uid_t replier = 0;
        if (DriverThread* thread = DriverThread::current(); thread != nullptr) {
            Parcel none, reply;
            status = thread->transact(0, kPingTransaction, none, &reply, 0);
            replier = thread->replier();
        }
        lock.lock();
        pinger->status = status;
        pinger->replier = replier;
        pinger->answered = round;
        pinger->changed.notify_all();
    }
}

// Started on first use, and never destroyed: its thread may still wait in
// the driver while statics go.
Pinger* startPinger() {
    auto* pinger = new Pinger;
    try {
        std::thread(pingWhenAsked, pinger).detach();
    } catch (const std::system_error&) {
        delete pinger;
        return nullptr;
    }
    return pinger;
}

}  // namespace

status_t pingManagerWithin(std::chrono::steady_clock::time_point deadline, uid_t* replier) {
    static Pinger* const pinger = startPinger();
    if (pinger == nullptr)
        return NO_MEMORY;
    std::unique_lock<std::mutex> lock(pinger->lock);
    // With asked 1 and answered 0 a round is pending: a second caller leaves asked at 1 and shares
    // its result.
    if (pinger->asked == pinger->answered) {
        ++pinger->asked;
        // Callers and the pinging thread wait on the same condition variable, so waking only one
        // could miss the thread.
        pinger->changed.notify_all();
    }
    const uint64_t wanted = pinger->asked;
    // At least, not equal: a later round may be answered before this caller wakes.
    if (!pinger->changed.wait_until(lock, deadline,
                                    [wanted] { return pinger->answered >= wanted; }))
        return -ETIMEDOUT;
    *replier = pinger->replier;
    return pinger->status;
}

}  // namespace android
