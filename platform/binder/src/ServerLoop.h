#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <binder/BinderServer.h>

#include "PeerConnection.h"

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
    const std::string& listenProblem() const { return mListenProblem; }
    void setConnectionClosedListener(BinderServer::ConnectionClosed listener) {
        mOnClosed = std::move(listener);
    }
    status_t run();
    // Async-signal-safe.
    void stop();

private:
    using Clock = std::chrono::steady_clock;

    void acceptAll();
    void closePeer(size_t index);

    int mListener = -1;
    std::string mListenPath;
    std::string mListenProblem;
    int mWakeRead = -1;
    int mWakeWrite = -1;
    // OK, or why the wake pipe could not be made.
    status_t mWakeStatus = OK;
    std::atomic<bool> mStopRequested{false};
    std::vector<std::unique_ptr<PeerConnection>> mPeers;
    BinderServer::ConnectionClosed mOnClosed;
    uint64_t mNextConnectionId = 1;
    Clock::time_point mListenerRestsUntil{};
};

}  // namespace android
