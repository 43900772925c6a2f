#include "ServerLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "Address.h"
#include "Descriptor.h"

namespace android {

namespace {

// After accept fails for want of descriptors, the listener rests this long
// instead of waking the loop over and over.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

}  // namespace

ServerLoop::ServerLoop() : mLimits(geteuid()) {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        mWakeStatus = -errno;
        return;
    }
    mWakeRead = aboveStandardStreams(ends[0]);
    mWakeWrite = aboveStandardStreams(ends[1]);
    if (mWakeRead < 0 || mWakeWrite < 0)
        mWakeStatus = -errno;
}

ServerLoop::~ServerLoop() {
    mPeers.clear();
    if (mListener >= 0)
        address::closeListener(mListener, mListenPath);
    for (int fd : {mWakeRead, mWakeWrite}) {
        if (fd >= 0)
            close(fd);
    }
}

status_t ServerLoop::listen(const std::string& name) {
    if (mListener >= 0)
        return INVALID_OPERATION;
    const int fd = address::listenAt(name, &mListenPath, &mListenProblem);
    if (fd < 0)
        return fd;
    mListener = fd;
    return OK;
}

status_t ServerLoop::listenOn(UniqueFd listener) {
    if (mListener >= 0)
        return INVALID_OPERATION;
    // As on a socket of our own (address::listenAt): accepted sockets take
    // SO_PASSCRED from the listener, and accept never blocks the loop.
    const int on = 1;
    const int flags = fcntl(listener.get(), F_GETFL);
    if (flags < 0 || fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) != 0 ||
        setsockopt(listener.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
        const int error = errno;
        mListenProblem = std::string("the given socket: ") + strerror(error);
        return -error;
    }
    mListener = listener.release();
    return OK;
}

void ServerLoop::stop() {
    mStopRequested.store(true);
    if (mWakeWrite >= 0) {
        const char byte = 1;
        // A full pipe already wakes the loop.
        [[maybe_unused]] ssize_t ignored = write(mWakeWrite, &byte, 1);
    }
}

void ServerLoop::acceptAll() {
    for (;;) {
        const int fd = aboveStandardStreams(
            accept4(mListener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                mListenerRestsUntil = Clock::now() + kAcceptPause;
            }
            return;
        }
        // Its messages carry their senders' credentials: the socket takes
        // SO_PASSCRED from the listener (see address::listenAt).
        // The connecting user, for its share of connections and bytes; who
        // sends each request is read from the request itself.
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
            close(fd);
            continue;
        }
        // Over its user's share: closed at once, costing that user alone.
        if (!admit(credentials.uid)) {
            close(fd);
            continue;
        }
        CallingPeer peer;
        peer.connectionId = mNextConnectionId++;
        keep(fd, peer, credentials.uid);
    }
}

bool ServerLoop::admit(uid_t user) {
    try {
        return mLimits.admit(user);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void ServerLoop::keep(int fd, const CallingPeer& peer, uid_t user) {
    // From here the connection closes itself and leaves its user's share.
    std::unique_ptr<PeerConnection> connection(new (std::nothrow)
                                                   PeerConnection(fd, peer, mLimits, user));
    if (connection == nullptr) {
        close(fd);
        mLimits.leave(user);
        return;
    }
    try {
        mPeers.push_back(std::move(connection));
    } catch (const std::bad_alloc&) {
        // Left in connection, which closes it.
    }
}

bool ServerLoop::serve(PeerConnection* peer, short revents) {
    // Memory that runs out for one connection ends that connection only.
    try {
        bool alive = true;
        if (revents & POLLOUT)
            alive = peer->onWritable();
        if (alive && (revents & POLLIN))
            return peer->onReadable();
        if (alive && (revents & (POLLHUP | POLLERR))) {
            // Gone: read what it sent last when it may still be answered.
            return peer->wantsInput() && peer->onReadable();
        }
        return alive;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool ServerLoop::pastDeadline(const PeerConnection& peer, Clock::time_point now) const {
    return peer.requestStarted() &&
           now - peer.requestStartedAt() >= mLimits.limits().requestDeadline;
}

int ServerLoop::pollTimeout(Clock::time_point now, bool listening) const {
    Clock::time_point wake = Clock::time_point::max();
    if (!listening)
        wake = mListenerRestsUntil;
    for (const auto& peer : mPeers) {
        if (peer->requestStarted())
            wake = std::min(wake, peer->requestStartedAt() + mLimits.limits().requestDeadline);
    }
    if (wake == Clock::time_point::max())
        return -1;
    if (wake <= now)
        return 0;
    // Rounded up, so that the loop never wakes just before the moment.
    return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wake - now).count());
}

void ServerLoop::pollWatched(std::vector<pollfd>* polled) const {
    for (const auto& watched : mWatched)
        polled->push_back({watched.first, POLLIN, 0});
}

void ServerLoop::serveWatched(const pollfd* ready, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (ready[i].revents == 0)
            continue;
        // A callback may unwatch any descriptor, its own too.
        auto found = mWatched.find(ready[i].fd);
        if (found == mWatched.end())
            continue;
        const BinderServer::DescriptorReady onReady = found->second;
        onReady();
    }
}

void ServerLoop::closePeer(size_t index) {
    const uint64_t id = mPeers[index]->id();
    mPeers[index] = std::move(mPeers.back());
    mPeers.pop_back();
    if (mOnClosed)
        mOnClosed(id);
}

status_t ServerLoop::run() {
    if (mWakeStatus != OK)
        return mWakeStatus;
    if (mListener < 0)
        return NO_INIT;
    std::vector<pollfd> polled;
    std::vector<PeerConnection*> polledPeers;
    while (!mStopRequested.load()) {
        polled.clear();
        polledPeers.clear();
        polled.push_back({mWakeRead, POLLIN, 0});
        const auto now = Clock::now();
        const bool listening = now >= mListenerRestsUntil;
        polled.push_back({listening ? mListener : -1, POLLIN, 0});
        for (const auto& peer : mPeers) {
            const short events = static_cast<short>((peer->wantsInput() ? POLLIN : 0) |
                                                    (peer->wantsOutput() ? POLLOUT : 0));
            polled.push_back({peer->fd(), events, 0});
            polledPeers.push_back(peer.get());
        }
        const size_t firstWatched = polled.size();
        pollWatched(&polled);
        if (poll(polled.data(), polled.size(), pollTimeout(now, listening)) < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        if (polled[0].revents != 0)
            break;

        // Before the requests: none is answered as if a watched event that
        // came before it had not happened.
        serveWatched(&polled[firstWatched], polled.size() - firstWatched);
        const auto woke = Clock::now();
        std::vector<PeerConnection*> ended;
        for (size_t i = 0; i < polledPeers.size(); ++i) {
            PeerConnection* peer = polledPeers[i];
            // A request not complete in time is dropped with its connection.
            if (!serve(peer, polled[i + 2].revents) || pastDeadline(*peer, woke))
                ended.push_back(peer);
        }
        for (PeerConnection* peer : ended) {
            for (size_t i = 0; i < mPeers.size(); ++i) {
                if (mPeers[i].get() == peer) {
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

}  // namespace android
