#include "TakeoverNotices.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include <binder/ExchangeDeadline.h>
#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <utils/String16.h>

namespace android {

namespace {

// How long the manager's end waits for a notice under way.
constexpr auto kEndWaitsFor = std::chrono::seconds(1);

}  // namespace

struct TakeoverNotices::Shared {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<std::pair<sp<IBinder>, std::u16string>> waiting;
    bool stopping = false;
    bool stopped = false;
};

TakeoverNotices::TakeoverNotices() : mShared(std::make_shared<Shared>()) {
    // Detached, and holding the shared state itself: the end below never
    // waits on a registrant for long.
    std::thread([shared = mShared] { sendAll(shared); }).detach();
}

TakeoverNotices::~TakeoverNotices() {
    std::unique_lock<std::mutex> lock(mShared->lock);
    mShared->stopping = true;
    mShared->waiting.clear();
    mShared->changed.notify_all();
    // The wait gives up the lock, which the thread needs to set stopped. On a timeout the thread's
    // own reference keeps the state alive.
    mShared->changed.wait_for(lock, kEndWaitsFor, [this] { return mShared->stopped; });
}

void TakeoverNotices::send(const sp<IBinder>& replaced, const std::u16string& name) {
    if (replaced == nullptr)
        return;
    std::lock_guard<std::mutex> lock(mShared->lock);
    // At the limit the newest notice is dropped, and those waiting keep their places.
    if (mShared->stopping || mShared->waiting.size() >= kMostWaiting)
        return;
    mShared->waiting.emplace_back(replaced, name);
    mShared->changed.notify_all();
}

void TakeoverNotices::sendAll(const std::shared_ptr<Shared>& shared) {
    std::unique_lock<std::mutex> lock(shared->lock);
    for (;;) {
        shared->changed.wait(lock, [&] { return shared->stopping || !shared->waiting.empty(); });
        if (shared->stopping)
            break;
        auto [replaced, name] = std::move(shared->waiting.front());
        shared->waiting.pop_front();
        lock.unlock();
        Parcel data;
        data.writeString16(String16(name.data(), name.size()));
        // One-way where the transport can, so that a registrant that answers
        // with a large reply holds none of the manager's buffer; where it
        // cannot, one that never answers holds up the notices after its own
        // for one deadline at most.
        Parcel reply;
        replaced->transactWithin(exchangeDeadline(), service_manager_protocol::kNameTakenOver, data,
                                 &reply, IBinder::FLAG_ONEWAY);
        replaced = nullptr;
        lock.lock();
    }
    shared->stopped = true;
    shared->changed.notify_all();
}

}  // namespace android
