#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include <utils/Errors.h>
#include <utils/UniqueFd.h>

namespace android {

// What BinderServer runs on the binder driver: one looper thread that waits
// in epoll for the driver's work, for the descriptors it is asked to watch,
// and for a wake that stops it.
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
    // Serves on the calling thread until stop().
    status_t run();
    // Async-signal-safe.
    void stop();

private:
    DriverLoop(UniqueFd epoll, UniqueFd wakeRead, UniqueFd wakeWrite)
        : mEpoll(std::move(epoll)),
          mWakeRead(std::move(wakeRead)),
          mWakeWrite(std::move(wakeWrite)) {}

    UniqueFd mEpoll;
    UniqueFd mWakeRead;
    UniqueFd mWakeWrite;
    std::atomic<bool> mStopRequested{false};
    std::map<int, DescriptorReady> mWatched;
};

}  // namespace android
