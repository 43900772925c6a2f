#pragma once

#include <sys/epoll.h>
#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <binder/ConnectionLimits.h>
#include <utils/Errors.h>
#include <utils/UniqueFd.h>

#include "server/LoopSource.h"
#include "server/PeerLimits.h"
#include "server/ServedPeer.h"
#include "server/UserTurns.h"

namespace android {

// The event loop behind one BinderServer: a listening socket, every
// connection accepted on it, descriptors watched for others, and a pipe
// that wakes the loop to stop, all in one epoll set. Each turn waits, then
// dispatches what is ready (watched descriptors first), then serves the
// connections with work by user: every trusted one, then a batch of
// accepts (and the trusted connections it brought), then one step of the
// next other user in rotation. A wake costs what is ready and nothing for
// the connections that are idle.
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
    // requests that came with it, until unwatch(fd). When heldFor is given,
    // fd counts as one of that user's descriptors: -EMFILE when its share is
    // full.
    status_t watch(int fd, DescriptorReady onReady, std::optional<uid_t> heldFor = {});
    void unwatch(int fd);
    status_t run();
    // Async-signal-safe.
    void stop();
    // True once stop() was called, waiting up to milliseconds for it.
    bool stoppedWithin(int milliseconds) const;

private:
    using Clock = ServedPeer::Clock;

    struct Watched : LoopSource {
        Watched(int descriptor, DescriptorReady ready, std::optional<uid_t> user)
            : LoopSource(SourceKind::Watched),
              fd(descriptor),
              onReady(std::move(ready)),
              heldFor(user) {}
        const int fd;
        const DescriptorReady onReady;
        const std::optional<uid_t> heldFor;
        bool live = true;
    };

    ServerLoop();
    status_t setUp();

    // Waits for what is ready (at most timeoutMs); the number of events in
    // mEvents, or a negative errno.
    int wait(int timeoutMs);
    // Acts on count events of mEvents: the watched descriptors first, so
    // that no request is answered as if an event that came before it had
    // not happened; then the wake, the listener and the connections. It
    // only notes what is ready; the turn serves it.
    void dispatch(int count);
    // Serves the connections that have work, by user, and accepts new ones.
    void serveTurn();
    void serveTrusted();
    // Deadlines, what unwatch retired, and memory.
    void afterTurn();

    // Accepts a batch of connections, each classified by its user at once;
    // the listen queue holds the owner's connects among the others', so a
    // connection closed before it was accepted costs as little as can be.
    void acceptBatch();
    // A batch, while other users still have time left (refillCredit).
    void acceptWithinCredit();
    // Takes the listener out of the set until then.
    void restListener(Clock::time_point until);
    // Out of descriptors: the oldest queued connection is accepted on the
    // descriptor held in reserve and closed, so that a client never waits
    // in a full queue on descriptors that may not come back; false when no
    // descriptor was in reserve or nothing was queued.
    bool shedQueued();
    void holdSpare();
    void keep(UniqueFd fd, uid_t user);
    void onPeerEvents(ServedPeer& peer, uint32_t events);
    void step(ServedPeer& peer);
    // After a step: the peer's place in the order of deadlines.
    void update(ServedPeer& peer);
    void closePeer(ServedPeer& peer);
    // Closes the connections whose exchange has waited past the deadline.
    void closeOverdue(Clock::time_point now);
    void watchListener(bool on);
    // Serves from now on the listening socket listener.
    status_t serveListener(UniqueFd listener);
    // The time other users' work may still take: refilled by the time
    // passed, charged by the time taken since.
    void refillCredit(Clock::time_point now);
    void chargeUntrusted();
    // Gives freed memory back to the system once enough was freed.
    void giveMemoryBack();
    // Milliseconds until the next thing the loop must do unasked.
    int waitTimeout() const;

    UniqueFd mEpoll;
    // Held in reserve for shedQueued().
    UniqueFd mSpare;
    UniqueFd mListener;
    std::string mListenPath;
    UniqueFd mWakeRead;
    UniqueFd mWakeWrite;
    LoopSource mWakeSource{SourceKind::Wake};
    LoopSource mListenerSource{SourceKind::Listener};
    std::atomic<bool> mStopRequested{false};
    std::vector<epoll_event> mEvents;
    // Before the connections: each counts itself out of it as it goes.
    PeerLimits mLimits;
    // Connections with nothing under way, and those waiting on their
    // clients, the latter in the order of their deadlines.
    std::list<ServedPeer> mIdle;
    std::list<ServedPeer> mBusy;
    UserTurns mTurns;
    std::map<int, std::unique_ptr<Watched>> mWatched;
    // Unwatched in this turn: an event of the batch may still point to them.
    std::vector<std::unique_ptr<Watched>> mRetired;
    bool mListening = false;
    // The listener was ready at the last wait: this turn accepts.
    bool mListenerReady = false;
    Clock::time_point mListenerRestsUntil{};
    // Trusted connections held: while there are none, other users' work
    // takes what time it needs.
    size_t mTrustedPeers = 0;
    Clock::time_point mCreditAt = Clock::now();
    Clock::duration mUntrustedCredit{};
    // Bytes freed since memory was last given back.
    size_t mFreedSinceTrim = 0;
};

}  // namespace android
