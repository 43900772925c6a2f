#include "ServerLoop.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "Address.h"
#include "Descriptor.h"

namespace android {

namespace {

// After accept fails for want of descriptors, the listener rests this long
// instead of waking the loop over and over.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);

}  // namespace

ServerLoop::ServerLoop() {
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
        // Each message then comes with its sender's credentials.
        const int on = 1;
        if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0) {
            close(fd);
            continue;
        }
        CallingPeer peer;
        peer.connectionId = mNextConnectionId++;
        mPeers.push_back(std::make_unique<PeerConnection>(fd, peer));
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
        int timeout = -1;
        if (!listening) {
            timeout = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(mListenerRestsUntil - now)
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
