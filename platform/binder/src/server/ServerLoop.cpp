#include "server/ServerLoop.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <new>

#include <utils/Descriptor.h>
#include <utils/StatusText.h>

#include "transport/socket/Address.h"

namespace android {

namespace {

// After accept fails for want of descriptors, the listener rests this long
// instead of waking the loop over and over.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// Events taken from epoll per wake.
constexpr int kEventsPerWake = 64;
// Buffers from this size on, such as a large request, reply or list page,
// are mapped on their own, so that freeing one gives its memory back to the
// system at once: what a flood made a daemon hold leaves with the flood.
constexpr int kMappedBufferSize = 64 * 1024;

}  // namespace

ServerLoop::ServerLoop() : mLimits(geteuid()) {}

status_t ServerLoop::create(std::unique_ptr<ServerLoop>* out) {
    std::unique_ptr<ServerLoop> loop(new ServerLoop);
    if (const status_t status = loop->setUp(); status != OK)
        return status;
    *out = std::move(loop);
    return OK;
}

status_t ServerLoop::setUp() {
    int ends[2] = {-1, -1};
    const int piped = pipe2(ends, O_CLOEXEC | O_NONBLOCK);
    // Each end is taken, so that neither is left open when the other fails.
    for (const status_t status : {takeDescriptor(epoll_create1(EPOLL_CLOEXEC), &mEpoll),
                                  takeDescriptor(piped == 0 ? ends[0] : -1, &mWakeRead),
                                  takeDescriptor(piped == 0 ? ends[1] : -1, &mWakeWrite),
                                  takeDescriptor(epoll_create1(EPOLL_CLOEXEC), &mWatchedSet)}) {
        if (status != OK)
            return status;
    }
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.ptr = &mWakeRead;
    epoll_event watched{};
    watched.events = EPOLLIN;
    watched.data.ptr = &mWatchedSet;
    if (epoll_ctl(mEpoll.get(), EPOLL_CTL_ADD, mWakeRead.get(), &wake) != 0 ||
        epoll_ctl(mEpoll.get(), EPOLL_CTL_ADD, mWatchedSet.get(), &watched) != 0) {
        return -errno;
    }
    return OK;
}

ServerLoop::~ServerLoop() {
    mIdle.clear();
    mBusy.clear();
    if (mListener.valid())
        address::closeListener(std::move(mListener), mListenPath);
}

status_t ServerLoop::listen(const std::string& name, std::string* problem) {
    if (mListener.valid())
        return INVALID_OPERATION;
    UniqueFd listener;
    const status_t status = address::listenAt(name, &listener, &mListenPath, problem);
    if (status != OK)
        return status;
    return serveListener(std::move(listener));
}

status_t ServerLoop::serveListener(UniqueFd listener) {
    mListener = std::move(listener);
    epoll_event event{};
    event.data.ptr = &mListener;
    if (epoll_ctl(mEpoll.get(), EPOLL_CTL_ADD, mListener.get(), &event) != 0)
        return -errno;
    return OK;
}

status_t ServerLoop::listenOn(UniqueFd listener, std::string* problem) {
    if (mListener.valid())
        return INVALID_OPERATION;
    // As on a socket of our own (address::listenAt): accepted sockets take
    // SO_PASSCRED from the listener, and accept never blocks the loop.
    const int on = 1;
    const int flags = fcntl(listener.get(), F_GETFL);
    if (flags < 0 || fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) != 0 ||
        setsockopt(listener.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        const status_t failure = -errno;
        *problem = std::string("the given socket: ") + systemErrorText(failure);
        return failure;
    }
    return serveListener(std::move(listener));
}

void ServerLoop::stop() {
    mStopRequested.store(true);
    if (mWakeWrite.valid()) {
        const char byte = 1;
        // A full pipe already wakes the loop.
        [[maybe_unused]] ssize_t ignored = write(mWakeWrite.get(), &byte, 1);
    }
}

void ServerLoop::watchListener(bool on) {
    epoll_event event{};
    event.events = on ? uint32_t{EPOLLIN} : 0u;
    event.data.ptr = &mListener;
    epoll_ctl(mEpoll.get(), EPOLL_CTL_MOD, mListener.get(), &event);
    mListening = on;
}

void ServerLoop::acceptOne() {
    UniqueFd fd;
    const status_t accepted = takeDescriptor(
        accept4(mListener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC), &fd);
    if (accepted != OK) {
        if (accepted == -EMFILE || accepted == -ENFILE || accepted == -ENOBUFS ||
            accepted == -ENOMEM) {
            mListenerRestsUntil = Clock::now() + kAcceptPause;
            watchListener(false);
        }
        return;
    }
    // Its messages carry their senders' credentials: the socket takes
    // SO_PASSCRED from the listener (see address::listenAt).
    // The connecting user, for its share of connections and bytes; who
    // sends each request is read from the request itself.
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return;
    try {
        keep(std::move(fd), credentials.uid);
    } catch (const std::bad_alloc&) {
        // Not kept: that connection alone is closed.
    }
}

void ServerLoop::keep(UniqueFd fd, uid_t user) {
    mIdle.emplace_back(std::move(fd), mLimits, user);
    Held& held = mIdle.back();
    held.self = std::prev(mIdle.end());
    // Over its user's share: closed at once, costing that user alone.
    if (!held.connection.admitted()) {
        mIdle.pop_back();
        return;
    }
    // Read at once, before it joins the epoll set: a client's first request
    // is often there already, and a connection closed already goes without
    // ever joining.
    onEvents(held, EPOLLIN);
}

bool ServerLoop::serve(PeerConnection& connection, uint32_t events) {
    bool alive = true;
    if (events & EPOLLOUT)
        alive = connection.onWritable();
    if (alive && (events & EPOLLIN))
        return connection.onReadable();
    if (alive && (events & (EPOLLHUP | EPOLLERR))) {
        // Gone: read what it sent last when it may still be answered.
        return connection.wantsInput() && connection.onReadable();
    }
    return alive;
}

void ServerLoop::onEvents(Held& held, uint32_t events) {
    bool alive;
    // Memory that runs out for one connection ends that connection only.
    try {
        alive = serve(held.connection, events) && update(held);
    } catch (const std::bad_alloc&) {
        alive = false;
    }
    if (!alive)
        closePeer(held);
}

bool ServerLoop::update(Held& held) {
    const uint32_t wanted = held.connection.wantsOutput() ? uint32_t{EPOLLOUT} : uint32_t{EPOLLIN};
    if (wanted != held.watched) {
        epoll_event event{};
        event.events = wanted;
        event.data.ptr = &held;
        const int change = held.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD;
        if (epoll_ctl(mEpoll.get(), change, held.connection.fd(), &event) != 0)
            return false;
        held.watched = wanted;
    }
    const Clock::time_point since = held.connection.busySince();
    if (since != held.busySince) {
        // Deadlines run from now on, so the latest change goes last.
        std::list<Held>& from = held.busySince != Clock::time_point{} ? mBusy : mIdle;
        std::list<Held>& to = since != Clock::time_point{} ? mBusy : mIdle;
        to.splice(to.end(), from, held.self);
        held.busySince = since;
    }
    return true;
}

void ServerLoop::closePeer(Held& held) {
    // Out of the set before the descriptor goes: a copy of it in a child
    // process must not keep it there.
    if (held.watched != 0)
        epoll_ctl(mEpoll.get(), EPOLL_CTL_DEL, held.connection.fd(), nullptr);
    std::list<Held>& in = held.busySince != Clock::time_point{} ? mBusy : mIdle;
    in.erase(held.self);
}

void ServerLoop::closeOverdue(Clock::time_point now) {
    const auto deadline = mLimits.limits().requestDeadline;
    while (!mBusy.empty() && now - mBusy.front().busySince >= deadline)
        closePeer(mBusy.front());
}

int ServerLoop::waitTimeout() const {
    Clock::time_point wake = Clock::time_point::max();
    if (!mListening)
        wake = mListenerRestsUntil;
    if (!mBusy.empty())
        wake = std::min(wake, mBusy.front().busySince + mLimits.limits().requestDeadline);
    if (wake == Clock::time_point::max())
        return -1;
    const Clock::time_point now = Clock::now();
    if (wake <= now)
        return 0;
    // Rounded up, so that the loop never wakes just before the moment.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
}

status_t ServerLoop::watch(int fd, DescriptorReady onReady) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (epoll_ctl(mWatchedSet.get(), EPOLL_CTL_ADD, fd, &event) != 0)
        return -errno;
    mWatched[fd] = std::move(onReady);
    return OK;
}

void ServerLoop::unwatch(int fd) {
    if (mWatched.erase(fd) != 0)
        epoll_ctl(mWatchedSet.get(), EPOLL_CTL_DEL, fd, nullptr);
}

void ServerLoop::serveWatched() {
    epoll_event ready[kEventsPerWake];
    const int count = epoll_wait(mWatchedSet.get(), ready, kEventsPerWake, 0);
    for (int i = 0; i < count; ++i) {
        // A callback may unwatch any descriptor, its own too.
        auto found = mWatched.find(ready[i].data.fd);
        if (found == mWatched.end())
            continue;
        const DescriptorReady onReady = found->second;
        onReady();
    }
}

status_t ServerLoop::run() {
    if (!mListener.valid())
        return NO_INIT;
    mallopt(M_MMAP_THRESHOLD, kMappedBufferSize);
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY)
        mLimits.setDescriptorLimit(static_cast<size_t>(descriptors.rlim_cur));
    watchListener(true);
    epoll_event events[kEventsPerWake];
    while (!mStopRequested.load()) {
        const int ready = epoll_wait(mEpoll.get(), events, kEventsPerWake, waitTimeout());
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        bool acceptNow = false;
        // The watched descriptors first: no request is answered as if an
        // event that came before it had not happened.
        for (int i = 0; i < ready; ++i) {
            if (events[i].data.ptr == &mWatchedSet)
                serveWatched();
        }
        for (int i = 0; i < ready; ++i) {
            void* source = events[i].data.ptr;
            if (source == &mWakeRead)
                return OK;
            if (source == &mListener)
                acceptNow = true;
            else if (source != &mWatchedSet)
                onEvents(*static_cast<Held*>(source), events[i].events);
        }
        // One new connection per turn, after what was ready is served: a
        // process doing connect() and close() in a loop costs a served
        // client one accept at most.
        if (acceptNow)
            acceptOne();
        if (!mBusy.empty() || !mListening) {
            const Clock::time_point now = Clock::now();
            closeOverdue(now);
            if (!mListening && now >= mListenerRestsUntil)
                watchListener(true);
        }
    }
    return OK;
}

}  // namespace android
