#pragma once

#include <linux/android/binder.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <utils/Errors.h>
#include <utils/UniqueFd.h>

namespace android {

class DriverThread;

// What BinderServer runs on the binder driver: one looper thread that waits
// in epoll for the driver's work, for the descriptors it is asked to watch,
// and for a wake that stops it; and the loopers the driver asks for, which
// wait in the driver itself, each read of theirs writing the reply before.
// Those stay, blocked in the driver, until the process exits: they use only
// what lives as long as the process, and serve no call once the loop has
// ended. Every watcher runs under DriverThread::serveLock(), on whichever
// thread the driver told.
class DriverLoop {
public:
    using DescriptorReady = std::function<void()>;

    // A loop, in out; or the negative errno of what it could not make.
    static status_t create(std::unique_ptr<DriverLoop>* out);
    DriverLoop(const DriverLoop&) = delete;
    DriverLoop& operator=(const DriverLoop&) = delete;

    // As ServerLoop's: onReady runs in the loop, before the driver's work
    // that came with it.
    status_t watch(int fd, DescriptorReady onReady);
    void unwatch(int fd);
    // Calls onGone in the loop once the driver says that the process serving
    // handle is gone (its death notification), until unwatchDeath(key). The
    // caller keeps its reference on handle until then. The driver takes one
    // notification per reference: the watchers of one handle share it.
    status_t watchDeath(int key, uint32_t handle, DescriptorReady onGone);
    void unwatchDeath(int key);
    // Serves on the calling thread until stop().
    status_t run();
    // Async-signal-safe.
    void stop();
    // After run(): serves the driver's work until done() or bound has
    // passed, on the calling thread when no other looper does.
    status_t serveUntil(const std::function<bool()>& done, std::chrono::milliseconds bound);
    // As ServerLoop's: waits up to milliseconds for stop(), before or while
    // serving; true once it has been called.
    bool stoppedWithin(int milliseconds) const;

private:
    // The notification asked for on one handle, and its watchers by key.
    struct DeathWatch {
        binder_uintptr_t cookie = 0;
        std::map<int, DescriptorReady> watchers;
    };

    // Tells the watchers of the deaths the driver has delivered.
    void reportDeaths(const std::vector<binder_uintptr_t>& cookies);
    // Forgets the notification on handle, telling the driver.
    void clearDeath(uint32_t handle);
    status_t serveUntilStopped(DriverThread& thread, int device);
    // What a looper does after each piece of the driver's work: starts the
    // looper the driver asked for, tells the serving loop of deaths.
    static void afterWork(DriverThread& thread);
    static void* serveSpawned(void* unused);

    DriverLoop(UniqueFd epoll, UniqueFd wakeRead, UniqueFd wakeWrite, int device)
        : mEpoll(std::move(epoll)),
          mWakeRead(std::move(wakeRead)),
          mWakeWrite(std::move(wakeWrite)),
          mDevice(device) {}

    UniqueFd mEpoll;
    UniqueFd mWakeRead;
    UniqueFd mWakeWrite;
    // The binder device, open for the life of the process; -1 without one.
    const int mDevice;
    std::atomic<bool> mStopRequested{false};
    std::map<int, DescriptorReady> mWatched;
    // By handle; and the handle of each cookie, which is never used twice:
    // the driver may deliver a death for one whose notification was cleared
    // a moment before.
    std::map<uint32_t, DeathWatch> mDeathWatches;
    std::map<binder_uintptr_t, uint32_t> mHandleOfCookie;
    std::map<int, uint32_t> mHandleOfKey;
    binder_uintptr_t mLastCookie = 0;
};

}  // namespace android
