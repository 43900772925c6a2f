#include <binder/BinderServer.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <vector>

#include "Address.h"
#include "ObjectTable.h"
#include "PeerConnection.h"

namespace android {

namespace {

using Clock = std::chrono::steady_clock;

// After accept fails for want of descriptors, the listener rests this long
// instead of waking the loop over and over.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

std::atomic<bool> gStopRequested{false};
// Wakes the loop when stop() comes from a signal handler or another thread.
int gWakeRead = -1;
std::atomic<int> gWakeWrite{-1};

void makeWakePipe() {
    if (gWakeWrite.load() >= 0)
        return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    gWakeRead = ends[0];
    gWakeWrite.store(ends[1]);
}

// Each connection needs a descriptor: allow as many as the hard limit does.
void raiseDescriptorLimit() {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void onTerminationSignal(int) {
    BinderServer::stop();
}

}  // namespace

struct BinderServer::Loop {
    int listener = -1;
    std::vector<std::unique_ptr<PeerConnection>> peers;
    ConnectionClosed onClosed;
    uint64_t nextConnectionId = 1;
    Clock::time_point listenerRestsUntil{};

    ~Loop() {
        peers.clear();
        if (listener >= 0)
            close(listener);
    }

    status_t listen(const std::string& address) {
        if (listener >= 0)
            return INVALID_OPERATION;
        int fd = address::listenAt(address);
        if (fd < 0)
            return fd;
        listener = fd;
        return OK;
    }

    void acceptAll();
    void closePeer(size_t index);
    status_t run();
};

void BinderServer::Loop::acceptAll() {
    for (;;) {
        int fd = accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                listenerRestsUntil = Clock::now() + kAcceptPause;
            }
            return;
        }
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
            close(fd);
            continue;
        }
        const CallingPeer peer{static_cast<int32_t>(credentials.pid), nextConnectionId++};
        peers.push_back(std::make_unique<PeerConnection>(fd, peer));
    }
}

void BinderServer::Loop::closePeer(size_t index) {
    const uint64_t id = peers[index]->id();
    peers[index] = std::move(peers.back());
    peers.pop_back();
    if (onClosed)
        onClosed(id);
}

status_t BinderServer::Loop::run() {
    if (listener < 0)
        return NO_INIT;
    std::vector<pollfd> polled;
    std::vector<PeerConnection*> polledPeers;
    while (!gStopRequested.load()) {
        polled.clear();
        polledPeers.clear();
        polled.push_back({gWakeRead, POLLIN, 0});
        const auto now = Clock::now();
        const bool listening = now >= listenerRestsUntil;
        polled.push_back({listening ? listener : -1, POLLIN, 0});
        for (const auto& peer : peers) {
            const short events = static_cast<short>((peer->wantsInput() ? POLLIN : 0) |
                                                    (peer->wantsOutput() ? POLLOUT : 0));
            polled.push_back({peer->fd(), events, 0});
            polledPeers.push_back(peer.get());
        }
        int timeout = -1;
        if (!listening) {
            timeout = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(listenerRestsUntil - now)
                    .count() +
                1);
        }
        if (poll(polled.data(), polled.size(), timeout) < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        if (polled[0].revents != 0)
            break;

        std::vector<PeerConnection*> ended;
        for (size_t i = 0; i < polledPeers.size(); ++i) {
            const short revents = polled[i + 2].revents;
            PeerConnection* peer = polledPeers[i];
            bool alive = true;
            if (revents & POLLOUT)
                alive = peer->onWritable();
            if (alive && (revents & POLLIN)) {
                alive = peer->onReadable();
            } else if (alive && (revents & (POLLHUP | POLLERR))) {
                // Gone: read what it sent last when it may still be answered.
                alive = peer->wantsInput() && peer->onReadable();
            }
            if (!alive)
                ended.push_back(peer);
        }
        for (PeerConnection* peer : ended) {
            for (size_t i = 0; i < peers.size(); ++i) {
                if (peers[i].get() == peer) {
                    closePeer(i);
                    break;
                }
            }
        }
        if (polled[1].revents & POLLIN)
            acceptAll();
    }
    return OK;
}

BinderServer::BinderServer() : mLoop(std::make_unique<Loop>()) {
    makeWakePipe();
    raiseDescriptorLimit();
}

BinderServer::~BinderServer() = default;

status_t BinderServer::listenForProcess() {
    return mLoop->listen(address::forProcess(getpid()));
}

status_t BinderServer::listenForServiceManager(const sp<BBinder>& manager) {
    status_t status = mLoop->listen(address::forServiceManager());
    if (status == OK)
        ObjectTable::instance().publishAs(manager.get(), ObjectTable::kManagerObjectId);
    return status;
}

void BinderServer::setConnectionClosedListener(ConnectionClosed listener) {
    mLoop->onClosed = std::move(listener);
}

status_t BinderServer::serve() {
    return mLoop->run();
}

void BinderServer::stop() {
    gStopRequested.store(true);
    const int fd = gWakeWrite.load();
    if (fd >= 0) {
        const char byte = 1;
        // Async-signal-safe; a full pipe already wakes the loop.
        [[maybe_unused]] ssize_t ignored = write(fd, &byte, 1);
    }
}

void BinderServer::stopOnTerminationSignals() {
    makeWakePipe();
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace android
