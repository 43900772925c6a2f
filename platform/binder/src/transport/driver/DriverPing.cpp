#include "transport/driver/DriverPing.h"

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include <binder/Parcel.h>

#include "transport/driver/DriverThread.h"

namespace android {

namespace {

struct Ping {
    std::mutex lock;
    std::condition_variable answered;
    bool done = false;
    status_t status = OK;
    uid_t replier = 0;
};

std::mutex gLock;
// The ping under way, or the last one.
std::shared_ptr<Ping> gLatest;

void ping(const std::shared_ptr<Ping>& shared) {
    status_t status = NO_INIT;
    uid_t replier = 0;
    if (DriverThread* thread = DriverThread::current(); thread != nullptr) {
        Parcel none, reply;
        status = thread->transact(0, kPingTransaction, none, &reply, 0);
        replier = thread->replier();
    }
    const std::lock_guard<std::mutex> lock(shared->lock);
    shared->status = status;
    shared->replier = replier;
    shared->done = true;
    shared->answered.notify_all();
}

}  // namespace

status_t pingManagerWithin(std::chrono::steady_clock::time_point deadline, uid_t* replier) {
    std::shared_ptr<Ping> shared;
    {
        const std::lock_guard<std::mutex> lock(gLock);
        if (gLatest == nullptr || gLatest->done) {
            auto started = std::make_shared<Ping>();
            try {
                std::thread(ping, started).detach();
            } catch (const std::system_error& error) {
                return -error.code().value();
            }
            gLatest = started;
        }
        shared = gLatest;
    }
    std::unique_lock<std::mutex> lock(shared->lock);
    if (!shared->answered.wait_until(lock, deadline, [&] { return shared->done; }))
        return -ETIMEDOUT;
    *replier = shared->replier;
    return shared->status;
}

}  // namespace android
