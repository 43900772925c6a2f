#include "transport/socket/RemoteHolds.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include <utils/Descriptor.h>

namespace android {

namespace {

// A descriptor of process pid, in out; false when there is none (it has
// ended) or none can be had.
bool openProcess(pid_t pid, UniqueFd* out) {
    return takeDescriptor(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)), out) == OK;
}

}  // namespace

RemoteHolds& RemoteHolds::instance() {
    // Never destroyed: its thread watches for the life of the process.
    static RemoteHolds* holds = new RemoteHolds;
    return *holds;
}

void RemoteHolds::setHold(HoldObject hold) {
    std::lock_guard<std::mutex> lock(mLock);
    mHold = hold;
}

void RemoteHolds::change(pid_t holder, uint32_t cookie, int delta) {
    std::unique_lock<std::mutex> lock(mLock);
    if (mHold == nullptr)
        return;
    auto found = mHolders.find(holder);
    if (found == mHolders.end()) {
        UniqueFd process;
        // A holder already gone holds nothing.
        if (!openProcess(holder, &process))
            return;
        if (!mWatching) {
            if (takeDescriptor(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), &mWake) != OK)
                return;
            std::thread([this] { watch(); }).detach();
            mWatching = true;
        }
        found = mHolders.emplace(holder, Holder{std::move(process), {}}).first;
        const uint64_t one = 1;
        (void)!write(mWake.get(), &one, sizeof one);
    }
    int& count = found->second.counts[cookie];
    const bool held = count > 0;
    count += delta;
    const bool holds = count > 0;
    if (count == 0)
        found->second.counts.erase(cookie);
    const HoldObject hold = mHold;
    // Taken under the lock, so that no release of this holder's overtakes
    // it; given back outside, since the object may end there and its end
    // may send its own references back.
    if (holds && !held)
        hold(cookie, true);
    lock.unlock();
    if (held && !holds)
        hold(cookie, false);
}

void RemoteHolds::watch() {
    for (;;) {
        std::vector<pollfd> watched{{mWake.get(), POLLIN, 0}};
        {
            std::lock_guard<std::mutex> lock(mLock);
            for (const auto& [pid, holder] : mHolders)
                watched.push_back({holder.process.get(), POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0)
            continue;
        uint64_t woken;
        (void)!read(mWake.get(), &woken, sizeof woken);
        dropEnded();
    }
}

void RemoteHolds::dropEnded() {
    std::vector<uint32_t> released;
    HoldObject hold;
    {
        std::lock_guard<std::mutex> lock(mLock);
        hold = mHold;
        for (auto holder = mHolders.begin(); holder != mHolders.end();) {
            pollfd ended{holder->second.process.get(), POLLIN, 0};
            if (poll(&ended, 1, 0) <= 0) {
                ++holder;
                continue;
            }
            for (const auto& [cookie, count] : holder->second.counts) {
                if (count > 0)
                    released.push_back(cookie);
            }
            holder = mHolders.erase(holder);
        }
    }
    for (uint32_t cookie : released)
        hold(cookie, false);
}

}  // namespace android
