#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <string>

#include <binder/CallingPeer.h>
#include <binder/ConnectionLimits.h>
#include <utils/Errors.h>
#include <utils/UniqueFd.h>

#include "server/PeerConnection.h"
#include "server/PeerLimits.h"

namespace android {

// The event loop behind one BinderServer: a listening socket, every
// connection accepted on it, and a pipe that wakes the loop to stop. One
// epoll set holds them all, so that a wake costs what is ready and nothing
// for the connections that are idle.
class ServerLoop {
public:
    using DescriptorReady = std::function<void()>;

    // A loop with its epoll set and wake pipe, in out; or the negative errno
    // of what could not be made.
    static status_t create(std::unique_ptr<ServerLoop>* out);
    ~ServerLoop();
    ServerLoop(const ServerLoop&) = delete;
    ServerLoop& operator=(const ServerLoop&) = delete;

    // Listens at name in this process's own place; the socket goes when the
    // loop does. On failure, problem may hold one line saying why.
    status_t listen(const std::string& name, std::string* problem);
    // Serves on a socket already listening, made by another process; it is
    // closed, never removed, when the loop goes.
    status_t listenOn(UniqueFd listener, std::string* problem);
    void setLimits(const ConnectionLimits& limits) { mLimits.configure(limits); }
    // Calls onReady in the loop whenever fd is readable, before the
    // requests that came with it, until unwatch(fd).
    status_t watch(int fd, DescriptorReady onReady);
    void unwatch(int fd);
    status_t run();
    // Async-signal-safe.
    void stop();

private:
    using Clock = PeerConnection::Clock;

    // A connection and what the loop knows of it: what epoll watches it for
    // (nothing before it joins the set), and since when it has been busy, as
    // its place in mBusy says.
    struct Held {
        Held(UniqueFd fd, PeerLimits& limits, uid_t user)
            : connection(std::move(fd), limits, user) {}
        PeerConnection connection;
        uint32_t watched = 0;
        Clock::time_point busySince{};
        std::list<Held>::iterator self;
    };

    ServerLoop();
    status_t setUp();

    // Accepts one connection, so that connecting cannot keep the loop from
    // serving the connections it has.
    void acceptOne();
    void keep(UniqueFd fd, uid_t user);
    // Serves one connection's events; false when it is over.
    static bool serve(PeerConnection& connection, uint32_t events);
    void onEvents(Held& held, uint32_t events);
    // After held was served: what epoll watches it for, and its place in
    // the order of deadlines.
    bool update(Held& held);
    void closePeer(Held& held);
    // Closes the connections whose exchange has waited past the deadline.
    void closeOverdue(Clock::time_point now);
    void watchListener(bool on);
    // Serves from now on the listening socket listener.
    status_t serveListener(UniqueFd listener);
    void serveWatched();
    // Milliseconds until the next thing the loop must do unasked.
    int waitTimeout() const;

    UniqueFd mEpoll;
    UniqueFd mListener;
    std::string mListenPath;
    UniqueFd mWakeRead;
    UniqueFd mWakeWrite;
    std::atomic<bool> mStopRequested{false};
    // Before the connections: each counts itself out of it as it goes.
    PeerLimits mLimits;
    // Connections with nothing under way, and those waiting on their
    // clients, the latter in the order of their deadlines.
    std::list<Held> mIdle;
    std::list<Held> mBusy;
    // Descriptors watched for others, in an epoll set of their own that
    // the loop's set holds, so that they are told apart and served first.
    UniqueFd mWatchedSet;
    std::map<int, DescriptorReady> mWatched;
    bool mListening = false;
    Clock::time_point mListenerRestsUntil{};
};

}  // namespace android
