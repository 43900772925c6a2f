#include "transport/driver/BoundedExchange.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "transport/driver/DriverThread.h"

namespace android::bounded_exchange {

namespace {

// Companions left behind and not yet ended.
std::atomic<int> gLeftBehind{0};

// What a calling thread and its companion share: one exchange at a time.
struct Shared {
    std::mutex lock;
    std::condition_variable changed;
    bool posted = false;
    bool done = false;
    bool leftBehind = false;
    bool ending = false;
    uint32_t handle = 0;
    uint32_t code = 0;
    Parcel data;
    Parcel reply;
    status_t status = OK;
    uid_t replier = 0;
    // The return of the reply's buffer, for the caller's thread to write.
    std::vector<uint8_t> giveBack;
};

// The companion's thread: each exchange posted, until it is left behind or
// its caller ends. Its own DriverThread gives back what it holds as the
// thread ends.
void serve(const std::shared_ptr<Shared>& shared) {
    std::unique_lock<std::mutex> lock(shared->lock);
    for (;;) {
        shared->changed.wait(lock, [&] { return shared->posted || shared->ending; });
        if (shared->ending)
            return;
        shared->posted = false;
        lock.unlock();
        Parcel reply;
        DriverThread* thread = DriverThread::current();
        const status_t status =
            thread->transact(shared->handle, shared->code, shared->data, &reply, 0);
        const uid_t replier = thread->replier();
        std::vector<uint8_t> giveBack = thread->takeQueued();
        lock.lock();
        if (shared->leftBehind) {
            // No one reads the reply: its buffer goes back now.
            thread->queueTaken(giveBack);
            --gLeftBehind;
            return;
        }
        shared->reply = reply;
        shared->status = status;
        shared->replier = replier;
        shared->giveBack = std::move(giveBack);
        shared->done = true;
        shared->changed.notify_all();
    }
}

// A calling thread's companion, started on its first bounded exchange and
// ended with the thread.
class Companion {
public:
    Companion() = default;
    ~Companion() { end(); }
    Companion(const Companion&) = delete;
    Companion& operator=(const Companion&) = delete;

    // The companion's shared state, started when there is none; null when
    // too many are left behind to start another.
    Shared* get() {
        if (mShared == nullptr && gLeftBehind.load() < kMostLeftBehind) {
            mShared = std::make_shared<Shared>();
            std::thread([shared = mShared] { serve(shared); }).detach();
        }
        return mShared.get();
    }
    // The companion is late: it goes on alone until its answer comes.
    void leaveBehind() {
        ++gLeftBehind;
        mShared->leftBehind = true;
        mShared = nullptr;
    }

private:
    void end() {
        if (mShared == nullptr)
            return;
        std::lock_guard<std::mutex> lock(mShared->lock);
        mShared->ending = true;
        mShared->changed.notify_all();
    }

    std::shared_ptr<Shared> mShared;
};

thread_local Companion tCompanion;

}  // namespace

status_t transact(uint32_t handle, uint32_t code, const Parcel& data, Parcel* reply,
                  std::chrono::milliseconds within, uid_t* replier) {
    Parcel unused;
    if (reply == nullptr)
        reply = &unused;
    reply->freeData();
    Shared* shared = tCompanion.get();
    if (shared == nullptr)
        return -ETIMEDOUT;
    std::unique_lock<std::mutex> lock(shared->lock);
    shared->handle = handle;
    shared->code = code;
    shared->data = data;
    shared->done = false;
    shared->posted = true;
    shared->changed.notify_all();
    if (!shared->changed.wait_for(lock, within, [shared] { return shared->done; })) {
        tCompanion.leaveBehind();
        return -ETIMEDOUT;
    }
    *reply = shared->reply;
    shared->reply.freeData();
    // Given back with this thread's next command, as for a reply of its own.
    DriverThread::current()->queueTaken(shared->giveBack);
    shared->giveBack.clear();
    if (replier != nullptr)
        *replier = shared->replier;
    return shared->status;
}

}  // namespace android::bounded_exchange
