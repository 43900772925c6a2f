#include "server/ServerLoop.h"

#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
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

// After accept fails for want of memory, or of descriptors with none held
// in reserve, the listener rests this long instead of waking the loop over
// and over.
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
// Events taken from epoll per wait, and waits per turn while they come
// full: enough to see every connection of a flood at once, so that the
// owner's is never many turns behind them.
constexpr int kEventsPerWait = 256;
constexpr int kWaitsPerTurn = 32;
// Connections accepted per turn at most: few, since a request of the owner
// that comes while a batch is under way waits for all of it; the turns
// come again at once while others connect.
constexpr int kAcceptsPerTurn = 4;
// Freed bytes past which memory goes back to the system: once the loop has
// nothing to do, and while it is busy, past the larger figure.
constexpr size_t kTrimWhenIdle = 1024 * 1024;
constexpr size_t kTrimWhenBusy = 16 * 1024 * 1024;

// While a trusted client is connected, other users' work (their steps, and
// accepting) takes at most half of the loop's time, so that under their
// floods the loop still rests between turns: the scheduler then runs it at
// once when the owner's request comes, instead of after the rest of a
// machine it shares. Unused time is kept for a burst up to the cap.
constexpr int kUntrustedShareDivisor = 2;
constexpr auto kMostUntrustedCredit = std::chrono::milliseconds(5);

// Edge-triggered: a connection is told of once per change, and the loop
// keeps what it was told until a read or write finds nothing.
constexpr uint32_t kPeerEvents = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;

}  // namespace

ServerLoop::ServerLoop() : mEvents(kEventsPerWait), mLimits(geteuid()) {}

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
                                  takeDescriptor(piped == 0 ? ends[1] : -1, &mWakeWrite)}) {
        if (status != OK)
            return status;
    }
    epoll_event wake{};
    wake.events = EPOLLIN;
    wake.data.ptr = &mWakeSource;
    if (epoll_ctl(mEpoll.get(), EPOLL_CTL_ADD, mWakeRead.get(), &wake) != 0)
        return -errno;
    holdSpare();
    return OK;
}

void ServerLoop::holdSpare() {
    // Any descriptor will do; without one, the listener rests instead.
    takeDescriptor(open("/dev/null", O_RDONLY | O_CLOEXEC), &mSpare);
}

bool ServerLoop::shedQueued() {
    if (!mSpare.valid())
        return false;
    mSpare.reset();
    UniqueFd shed;
    const status_t taken = takeDescriptor(
        accept4(mListener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC), &shed);
    shed.reset();
    holdSpare();
    return taken == OK;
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
    event.data.ptr = &mListenerSource;
    if (epoll_ctl(mEpoll.get(), EPOLL_CTL_ADD, mListener.get(), &event) != 0)
        return -errno;
    return OK;
}

status_t ServerLoop::listenOn(UniqueFd listener, std::string* problem) {
    if (mListener.valid())
        return INVALID_OPERATION;
    // As on a socket of our own (address::listenAt): accepted sockets take
    // SO_PASSCRED from the listener, accept never blocks the loop, and the
    // queue is as short.
    const int on = 1;
    const int flags = fcntl(listener.get(), F_GETFL);
    if (flags < 0 || fcntl(listener.get(), F_SETFL, flags | O_NONBLOCK) != 0 ||
        setsockopt(listener.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
        ::listen(listener.get(), address::kListenBacklog) != 0) {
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

bool ServerLoop::stoppedWithin(int milliseconds) const {
    if (mStopRequested.load() || !mWakeRead.valid())
        return mStopRequested.load();
    // The wake pipe becomes readable at stop(); its byte is left for run().
    // A signal may end the wait early: the caller asks again.
    pollfd wake{mWakeRead.get(), POLLIN, 0};
    poll(&wake, 1, milliseconds);
    return mStopRequested.load();
}

void ServerLoop::watchListener(bool on) {
    epoll_event event{};
    event.events = on ? uint32_t{EPOLLIN} : 0u;
    event.data.ptr = &mListenerSource;
    epoll_ctl(mEpoll.get(), EPOLL_CTL_MOD, mListener.get(), &event);
    mListening = on;
}

status_t ServerLoop::watch(int fd, DescriptorReady onReady, std::optional<uid_t> heldFor) {
    if (mWatched.count(fd) != 0)
        return ALREADY_EXISTS;
    if (heldFor && !mLimits.admit(*heldFor))
        return -EMFILE;
    auto watched = std::make_unique<Watched>(fd, std::move(onReady), heldFor);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.ptr = watched.get();
    if (epoll_ctl(mEpoll.get(), EPOLL_CTL_ADD, fd, &event) != 0) {
        const int error = errno;
        if (heldFor)
            mLimits.leave(*heldFor);
        return -error;
    }
    mWatched.emplace(fd, std::move(watched));
    return OK;
}

void ServerLoop::unwatch(int fd) {
    auto found = mWatched.find(fd);
    if (found == mWatched.end())
        return;
    Watched& watched = *found->second;
    epoll_ctl(mEpoll.get(), EPOLL_CTL_DEL, fd, nullptr);
    if (watched.heldFor)
        mLimits.leave(*watched.heldFor);
    watched.live = false;
    mRetired.push_back(std::move(found->second));
    mWatched.erase(found);
}

void ServerLoop::restListener(Clock::time_point until) {
    mListenerRestsUntil = until;
    watchListener(false);
}

void ServerLoop::acceptBatch() {
    for (int accepted = 0; accepted < kAcceptsPerTurn; ++accepted) {
        UniqueFd fd;
        const status_t taken = takeDescriptor(
            accept4(mListener.get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC), &fd);
        if (taken != OK) {
            if ((taken == -EMFILE || taken == -ENFILE) && shedQueued())
                continue;
            if (taken == -EMFILE || taken == -ENFILE || taken == -ENOBUFS || taken == -ENOMEM)
                restListener(Clock::now() + kAcceptPause);
            return;
        }
        // A client that connected and closed again with nothing sent, as a
        // connect churn does, costs one look and the close: never a share,
        // a place in the set or a turn.
        char first;
        if (recv(fd.get(), &first, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
            continue;
        // Its messages show their senders' credentials. The socket takes
        // SO_PASSCRED from the listener, unless it was made before the
        // listener had it (a socket handed over by the system's service
        // manager), so it is set again; the messages already queued carry
        // theirs since the client sets it on its own socket (see
        // address::connectToManager). The connecting user, for its share
        // and its turn; who sends each request is read from the request
        // itself.
        const int on = 1;
        ucred credentials{};
        socklen_t length = sizeof credentials;
        if (setsockopt(fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0 ||
            getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) {
            continue;
        }
        try {
            keep(std::move(fd), credentials.uid);
        } catch (const std::bad_alloc&) {
            // Not kept: that connection alone is closed.
        }
    }
}

void ServerLoop::acceptWithinCredit() {
    // Connecting in a loop is other users' work too: while a trusted client
    // is connected, accepting waits, the listener out of the set, until the
    // time it took is made up. The owner's new connection waits in the
    // queue with the others (address::kListenBacklog at most); its requests
    // never wait behind accepts.
    const Clock::time_point now = Clock::now();
    refillCredit(now);
    if (mTrustedPeers > 0 && mUntrustedCredit <= Clock::duration::zero()) {
        restListener(now - mUntrustedCredit * kUntrustedShareDivisor);
        return;
    }
    acceptBatch();
    chargeUntrusted();
}

void ServerLoop::keep(UniqueFd fd, uid_t user) {
    mIdle.emplace_back(std::move(fd), mLimits, user, mLimits.trusted(user));
    ServedPeer& peer = mIdle.back();
    peer.self = std::prev(mIdle.end());
    // Over its user's share: closed at once, costing that user alone.
    if (!peer.connection.admitted()) {
        mIdle.pop_back();
        return;
    }
    epoll_event event{};
    event.events = kPeerEvents;
    event.data.ptr = &peer;
    if (epoll_ctl(mEpoll.get(), EPOLL_CTL_ADD, peer.connection.fd(), &event) != 0) {
        mIdle.pop_back();
        return;
    }
    peer.inEpoll = true;
    if (peer.trusted)
        ++mTrustedPeers;
    // A client's first request is often there already: the connection takes
    // its user's turn at once, the owner's within this very turn.
    mTurns.add(peer);
}

void ServerLoop::onPeerEvents(ServedPeer& peer, uint32_t events) {
    const bool gone = (events & (EPOLLHUP | EPOLLERR)) != 0;
    // A client gone may have sent a last request that can still be read.
    peer.connection.markReady(gone || (events & (EPOLLIN | EPOLLRDHUP)) != 0,
                              gone || (events & EPOLLOUT) != 0);
    if (peer.connection.hasWork())
        mTurns.add(peer);
}

void ServerLoop::step(ServedPeer& peer) {
    bool alive;
    // Memory that runs out for one connection ends that connection only.
    try {
        alive = peer.connection.step();
    } catch (const std::bad_alloc&) {
        alive = false;
    }
    if (!alive) {
        closePeer(peer);
        return;
    }
    update(peer);
    if (peer.connection.hasWork())
        mTurns.add(peer);
}

void ServerLoop::update(ServedPeer& peer) {
    const Clock::time_point since = peer.connection.busySince();
    if (since == peer.busySince)
        return;
    // Deadlines run from now on, so the latest change goes last.
    std::list<ServedPeer>& from = peer.busySince != Clock::time_point{} ? mBusy : mIdle;
    std::list<ServedPeer>& to = since != Clock::time_point{} ? mBusy : mIdle;
    to.splice(to.end(), from, peer.self);
    peer.busySince = since;
}

void ServerLoop::closePeer(ServedPeer& peer) {
    // Out of the set before the descriptor goes: a copy of it in a child
    // process must not keep it there.
    if (peer.inEpoll)
        epoll_ctl(mEpoll.get(), EPOLL_CTL_DEL, peer.connection.fd(), nullptr);
    mTurns.remove(peer);
    if (peer.inEpoll && peer.trusted)
        --mTrustedPeers;
    mFreedSinceTrim += sizeof peer;
    std::list<ServedPeer>& in = peer.busySince != Clock::time_point{} ? mBusy : mIdle;
    in.erase(peer.self);
}

void ServerLoop::closeOverdue(Clock::time_point now) {
    const auto deadline = mLimits.limits().requestDeadline;
    while (!mBusy.empty() && now - mBusy.front().busySince >= deadline)
        closePeer(mBusy.front());
}

int ServerLoop::waitTimeout() const {
    if (mTurns.trustedWaiting() > 0)
        return 0;
    Clock::time_point wake = Clock::time_point::max();
    if (!mTurns.empty() && mTrustedPeers == 0)
        return 0;
    if (!mTurns.empty())
        wake = mCreditAt - mUntrustedCredit * kUntrustedShareDivisor;
    if (!mListening)
        wake = std::min(wake, mListenerRestsUntil);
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

int ServerLoop::wait(int timeoutMs) {
    const int ready = epoll_wait(mEpoll.get(), mEvents.data(), kEventsPerWait, timeoutMs);
    if (ready < 0)
        return errno == EINTR ? 0 : -errno;
    return ready;
}

void ServerLoop::dispatch(int count) {
    for (int i = 0; i < count; ++i) {
        auto* source = static_cast<LoopSource*>(mEvents[i].data.ptr);
        if (source->kind != SourceKind::Watched)
            continue;
        // A callback may unwatch any descriptor, its own too.
        auto& watched = static_cast<Watched&>(*source);
        if (watched.live)
            watched.onReady();
    }
    for (int i = 0; i < count; ++i) {
        auto* source = static_cast<LoopSource*>(mEvents[i].data.ptr);
        switch (source->kind) {
            case SourceKind::Wake: {
                char bytes[64];
                while (read(mWakeRead.get(), bytes, sizeof bytes) > 0) {
                }
                break;
            }
            case SourceKind::Listener:
                mListenerReady = true;
                break;
            case SourceKind::Peer:
                onPeerEvents(static_cast<ServedPeer&>(*source), mEvents[i].events);
                break;
            case SourceKind::Watched:
                break;
        }
    }
}

void ServerLoop::serveTrusted() {
    // Every trusted connection with work, a step each; those that still
    // have work wait for the next turn.
    for (size_t waiting = mTurns.trustedWaiting(); waiting > 0; --waiting)
        step(*mTurns.takeTrusted());
}

void ServerLoop::serveTurn() {
    // The owner's requests first, then a batch of accepts, then the owner's
    // connections just accepted: a request of the owner waits behind no
    // accept of this turn, and its new connection's first request is
    // answered in the turn that accepted it.
    serveTrusted();
    // A rested listener is tried at once, before any other user's step can
    // take the time that came back: otherwise, under steps that each take
    // all of it, nobody would be accepted again, the owner neither.
    if (!mListening && Clock::now() >= mListenerRestsUntil) {
        watchListener(true);
        mListenerReady = true;
    }
    if (mListenerReady) {
        mListenerReady = false;
        acceptWithinCredit();
        serveTrusted();
    }
    // Then one step of the next other user, however many connections it
    // has, while they have time left: the loop looks for the owner's work
    // again before the next.
    if (mTurns.empty())
        return;
    refillCredit(Clock::now());
    if (mTrustedPeers > 0 && mUntrustedCredit <= Clock::duration::zero())
        return;
    if (ServedPeer* peer = mTurns.takeNextUser())
        step(*peer);
    chargeUntrusted();
}

void ServerLoop::refillCredit(Clock::time_point now) {
    mUntrustedCredit = std::min<Clock::duration>(
        kMostUntrustedCredit, mUntrustedCredit + (now - mCreditAt) / kUntrustedShareDivisor);
    mCreditAt = now;
}

void ServerLoop::chargeUntrusted() {
    const Clock::time_point now = Clock::now();
    // Owed for no longer than a burst: work done while no trusted client was
    // there is not made up for later.
    mUntrustedCredit =
        std::max<Clock::duration>(-kMostUntrustedCredit, mUntrustedCredit - (now - mCreditAt));
    mCreditAt = now;
}

void ServerLoop::afterTurn() {
    mRetired.clear();
    if (!mBusy.empty())
        closeOverdue(Clock::now());
    giveMemoryBack();
}

void ServerLoop::giveMemoryBack() {
    mFreedSinceTrim += mLimits.takeReleased();
    const size_t enough = mTurns.empty() ? kTrimWhenIdle : kTrimWhenBusy;
    if (mFreedSinceTrim < enough)
        return;
    // Free pages inside the heap too, not only at its top: what a flood of
    // small buffers made the process hold leaves with the flood.
    malloc_trim(0);
    mFreedSinceTrim = 0;
}

status_t ServerLoop::run() {
    if (!mListener.valid())
        return NO_INIT;
    rlimit descriptors{};
    if (getrlimit(RLIMIT_NOFILE, &descriptors) == 0 && descriptors.rlim_cur != RLIM_INFINITY)
        mLimits.setDescriptorLimit(static_cast<size_t>(descriptors.rlim_cur));
    watchListener(true);
    while (!mStopRequested.load()) {
        // A batch that comes full is followed by another at once, so that
        // the turn knows of all that is ready.
        for (int waits = 0; waits < kWaitsPerTurn; ++waits) {
            const int ready = wait(waits == 0 ? waitTimeout() : 0);
            if (ready < 0)
                return ready;
            dispatch(ready);
            if (ready < kEventsPerWait)
                break;
        }
        serveTurn();
        afterTurn();
    }
    return OK;
}

}  // namespace android
