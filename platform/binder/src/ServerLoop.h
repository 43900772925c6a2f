#pragma once

#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <binder/BinderServer.h>

#include "PeerConnection.h"
#include "PeerLimits.h"

namespace android {

// The event loop behind one BinderServer: a listening socket, every
// connection accepted on it, and a pipe that wakes the loop to stop.
class ServerLoop {
public:
    ServerLoop();
    ~ServerLoop();
    ServerLoop(const ServerLoop&) = delete;
    ServerLoop& operator=(const ServerLoop&) = delete;

    // Listens at name in this process's own place; the socket goes when the
    // loop does.
    status_t listen(const std::string& name);
    // Serves on a socket already listening, made by another process; it is
    // closed, never removed, when the loop goes.
    status_t listenOn(UniqueFd listener);
    const std::string& listenProblem() const { return mListenProblem; }
    void setConnectionClosedListener(BinderServer::ConnectionClosed listener) {
        mOnClosed = std::move(listener);
    }
    void setLimits(const ConnectionLimits& limits) { mLimits.configure(limits); }
    void watch(int fd, BinderServer::DescriptorReady onReady) { mWatched[fd] = std::move(onReady); }
    void unwatch(int fd) { mWatched.erase(fd); }
    status_t run();
    // Async-signal-safe.
    void stop();

private:
    using Clock = std::chrono::steady_clock;

    void acceptAll();
    // Counts a new connection in its user's share; false when over it.
    bool admit(uid_t user);
    // Serves the accepted fd from now on.
    void keep(int fd, const CallingPeer& peer, uid_t user);
    void closePeer(size_t index);
    // Milliseconds until the next thing the loop must do unasked, for poll.
    int pollTimeout(Clock::time_point now, bool listening) const;
    // Handles one connection's events; false when it is over.
    static bool serve(PeerConnection* peer, short revents);
    bool pastDeadline(const PeerConnection& peer, Clock::time_point now) const;
    // The watched descriptors' entries of a poll, appended to polled.
    void pollWatched(std::vector<pollfd>* polled) const;
    // Calls back for each of the count entries at ready that polled ready.
    void serveWatched(const pollfd* ready, size_t count);

    int mListener = -1;
    std::string mListenPath;
    std::string mListenProblem;
    int mWakeRead = -1;
    int mWakeWrite = -1;
    // OK, or why the wake pipe could not be made.
    status_t mWakeStatus = OK;
    std::atomic<bool> mStopRequested{false};
    // Before mPeers: each connection counts itself out of it as it goes.
    PeerLimits mLimits;
    std::vector<std::unique_ptr<PeerConnection>> mPeers;
    BinderServer::ConnectionClosed mOnClosed;
    std::map<int, BinderServer::DescriptorReady> mWatched;
    uint64_t mNextConnectionId = 1;
    Clock::time_point mListenerRestsUntil{};
};

}  // namespace android
