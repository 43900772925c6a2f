#include "transport/driver/DriverLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <thread>
#include <vector>

#include <utils/Descriptor.h>

#include "transport/driver/DriverProcess.h"
#include "transport/driver/DriverThread.h"
#include "transport/driver/DriverTransport.h"

namespace android {

namespace {

constexpr int kEventsPerWake = 64;

// The loop that serves, told of the deaths any looper meets. Under
// DriverThread::serveLock().
DriverLoop* gServing = nullptr;
// Whether a looper the driver asked for has started.
std::atomic<bool> gSpawned{false};

using ServeGuard = std::lock_guard<std::recursive_mutex>;

}  // namespace

status_t DriverLoop::create(std::unique_ptr<DriverLoop>* out) {
    UniqueFd epoll;
    if (const status_t status = takeDescriptor(epoll_create1(EPOLL_CLOEXEC), &epoll); status != OK)
        return status;
    // Non-blocking, so that the write in stop() cannot hang in a signal handler when the pipe is
    // full.
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return -errno;
    UniqueFd wakeRead, wakeWrite;
    if (const status_t status = takeDescriptor(ends[0], &wakeRead); status != OK) {
        // ends[1] has no owner yet, so it is closed by hand.
        close(ends[1]);
        return status;
    }
    if (const status_t status = takeDescriptor(ends[1], &wakeWrite); status != OK)
        return status;
    const DriverTransport* transport = driverTransport();
    const int device =
        transport != nullptr && transport->process() != nullptr ? transport->process()->fd() : -1;
    out->reset(new DriverLoop(std::move(epoll), std::move(wakeRead), std::move(wakeWrite), device));
    return OK;
}

status_t DriverLoop::watch(int fd, DescriptorReady onReady) {
    const ServeGuard serving(DriverThread::serveLock());
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (epoll_ctl(mEpoll.get(), EPOLL_CTL_ADD, fd, &event) != 0)
        return -errno;
    mWatched[fd] = std::move(onReady);
    return OK;
}

void DriverLoop::unwatch(int fd) {
    const ServeGuard serving(DriverThread::serveLock());
    epoll_ctl(mEpoll.get(), EPOLL_CTL_DEL, fd, nullptr);
    mWatched.erase(fd);
}

status_t DriverLoop::watchDeath(int key, uint32_t handle, DescriptorReady onGone) {
    const DriverTransport* transport = driverTransport();
    if (transport == nullptr || transport->process() == nullptr)
        return NO_INIT;
    const ServeGuard serving(DriverThread::serveLock());
    unwatchDeath(key);
    auto watch = mDeathWatches.find(handle);
    if (watch == mDeathWatches.end()) {
        const binder_handle_cookie request{handle, ++mLastCookie};
        if (const status_t status = DriverThread::sendCommand(
                *transport->process(), BC_REQUEST_DEATH_NOTIFICATION, &request, sizeof request);
            status != OK) {
            return status;
        }
        watch = mDeathWatches.emplace(handle, DeathWatch{request.cookie, {}}).first;
        mHandleOfCookie[request.cookie] = handle;
    }
    watch->second.watchers[key] = std::move(onGone);
    mHandleOfKey[key] = handle;
    return OK;
}

void DriverLoop::unwatchDeath(int key) {
    const ServeGuard serving(DriverThread::serveLock());
    auto handle = mHandleOfKey.find(key);
    if (handle == mHandleOfKey.end())
        return;
    auto watch = mDeathWatches.find(handle->second);
    watch->second.watchers.erase(key);
    if (watch->second.watchers.empty())
        clearDeath(handle->second);
    mHandleOfKey.erase(handle);
}

void DriverLoop::clearDeath(uint32_t handle) {
    auto watch = mDeathWatches.find(handle);
    const binder_handle_cookie request{handle, watch->second.cookie};
    DriverThread::sendCommand(*driverTransport()->process(), BC_CLEAR_DEATH_NOTIFICATION, &request,
                              sizeof request);
    mHandleOfCookie.erase(watch->second.cookie);
    mDeathWatches.erase(watch);
}

void DriverLoop::reportDeaths(const std::vector<binder_uintptr_t>& cookies) {
    const ServeGuard serving(DriverThread::serveLock());
    for (const binder_uintptr_t cookie : cookies) {
        auto handle = mHandleOfCookie.find(cookie);
        if (handle == mHandleOfCookie.end())
            continue;
        // Forgotten before the watchers are told, so that their
        // unwatchDeath clears nothing; cleared with the driver, which
        // otherwise refuses a later watch of the same reference.
        const std::map<int, DescriptorReady> watchers =
            std::move(mDeathWatches[handle->second].watchers);
        for (const auto& watcher : watchers)
            mHandleOfKey.erase(watcher.first);
        clearDeath(handle->second);
        for (const auto& watcher : watchers)
            watcher.second();
    }
}

status_t DriverLoop::run() {
    DriverTransport* transport = driverTransport();
    DriverThread* thread = DriverThread::current();
    if (thread == nullptr)
        return transport != nullptr ? transport->status() : NO_INIT;
    if (status_t status = thread->enterLooper(); status != OK)
        return status;
    // The driver ties a poll to the thread that makes it: this one serves.
    const int device = transport->process()->fd();
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = device;
    if (epoll_ctl(mEpoll.get(), EPOLL_CTL_ADD, device, &event) != 0)
        return -errno;
    event.data.fd = mWakeRead.get();
    if (epoll_ctl(mEpoll.get(), EPOLL_CTL_ADD, mWakeRead.get(), &event) != 0)
        return -errno;
    {
        // Until serving is true, DriverThread answers the transactions of spawned loopers with
        // DEAD_OBJECT.
        const ServeGuard serving(DriverThread::serveLock());
        gServing = this;
        DriverThread::setServing(true);
    }
    const status_t status = serveUntilStopped(*thread, device);
    {
        // Waits for the calls being served: none begins after this.
        const ServeGuard serving(DriverThread::serveLock());
        gServing = nullptr;
        DriverThread::setServing(false);
    }
    epoll_ctl(mEpoll.get(), EPOLL_CTL_DEL, device, nullptr);
    epoll_ctl(mEpoll.get(), EPOLL_CTL_DEL, mWakeRead.get(), nullptr);
    // Also writes what this thread still has queued, such as the last reply before the stop.
    thread->exitLooper();
    return status;
}

status_t DriverLoop::serveUntilStopped(DriverThread& thread, int device) {
    epoll_event events[kEventsPerWake];
    while (!mStopRequested.load()) {
        const int ready = epoll_wait(mEpoll.get(), events, kEventsPerWake, -1);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        bool driverWork = false;
        bool woken = false;
        // The watched descriptors first: no transaction is answered as if an
        // event that came before it had not happened.
        for (int i = 0; i < ready; ++i) {
            const int fd = events[i].data.fd;
            if (fd == device) {
                driverWork = true;
            } else if (fd == mWakeRead.get()) {
                woken = true;
            } else {
                const ServeGuard serving(DriverThread::serveLock());
                // An earlier watcher of the same wake may have unwatched fd, hence the lookup. The
                // function is copied because it may unwatch its own fd, which would destroy the
                // stored one while it runs.
                if (auto found = mWatched.find(fd); found != mWatched.end()) {
                    const DescriptorReady onReady = found->second;
                    onReady();
                }
            }
        }
        // A stop goes before the driver's work of the same wake. Neither the byte nor
        // mStopRequested is cleared, so a stopped loop stays stopped.
        if (woken)
            return OK;
        if (driverWork) {
            if (status_t status = thread.serveWaiting(mStopRequested); status != OK)
                return status;
        }
        // Needed without driver work too: a watcher that made a call may have met a death or a
        // spawn request while it waited for the reply.
        afterWork(thread);
    }
    return OK;
}

void DriverLoop::afterWork(DriverThread& thread) {
    if (thread.takeSpawnRequest()) {
        pthread_t spawned;
        // When none starts, the driver asks for no other one; the loopers
        // already there go on serving.
        if (pthread_create(&spawned, nullptr, serveSpawned, nullptr) == 0) {
            pthread_detach(spawned);
            gSpawned.store(true);
        }
    }
    const std::vector<binder_uintptr_t> deaths = thread.takeDeaths();
    if (deaths.empty())
        return;
    const ServeGuard serving(DriverThread::serveLock());
    if (gServing != nullptr)
        gServing->reportDeaths(deaths);
}

void* DriverLoop::serveSpawned(void*) {
    DriverThread* thread = DriverThread::current();
    // Only queued here: it reaches the driver with the first read in serveNext(), which then waits
    // there for work.
    thread->registerLooper();
    while (thread->serveNext() == OK)
        afterWork(*thread);
    thread->exitLooper();
    return nullptr;
}

status_t DriverLoop::serveUntil(const std::function<bool()>& done,
                                std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    constexpr int kLookEveryMs = 5;
    // The loopers the driver asked for serve its work still. Without one,
    // this thread reads it, a looper again; with one it only looks, since
    // a looper may take the work it saw and leave its read waiting.
    DriverThread* thread = gSpawned.load() ? nullptr : DriverThread::current();
    status_t status = thread != nullptr ? thread->enterLooper() : OK;
    const std::atomic<bool> never{false};
    while (status == OK && !done() && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{mDevice, POLLIN, 0};
        if (thread == nullptr)
            std::this_thread::sleep_for(std::chrono::milliseconds(kLookEveryMs));
        else if (poll(&ready, 1, kLookEveryMs) > 0)
            status = thread->serveWaiting(never);
    }
    if (thread != nullptr)
        thread->exitLooper();
    return status;
}

void DriverLoop::stop() {
    // Set before the wake, so that serveWaiting(), which tests it between reads, ends as well as
    // the epoll loop.
    mStopRequested.store(true);
    const char byte = 0;
    if (write(mWakeWrite.get(), &byte, 1) < 0) {
        // Full already: the loop wakes anyway.
    }
    // The loop's thread may be waiting in a read of the driver's, when
    // another looper took the work it saw: closing a copy of the device
    // flushes it, which ends the read of every thread of this process.
    if (mDevice >= 0) {
        const int copy = fcntl(mDevice, F_DUPFD_CLOEXEC, 3);
        if (copy >= 0)
            close(copy);
    }
}

bool DriverLoop::stoppedWithin(int milliseconds) const {
    if (mStopRequested.load())
        return true;
    // The wake pipe becomes readable at stop(); its byte is left for run().
    // A signal may end the wait early: the caller asks again.
    pollfd wake{mWakeRead.get(), POLLIN, 0};
    poll(&wake, 1, milliseconds);
    return mStopRequested.load();
}

}  // namespace android
