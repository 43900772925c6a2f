#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <binder/Parcel.h>
#include <utils/UniqueFd.h>

namespace android {

// The client end of a connection to one serving process. Transactions on it
// take turns: each sends its request and waits for the matching reply.
class Connection {
public:
    using Clock = std::chrono::steady_clock;
    // No deadline: a transaction waits for as long as its peer takes.
    static constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

    // A connection over fd, a connected socket from address::connectTo....
    static std::shared_ptr<Connection> open(UniqueFd fd);

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends a transaction to the object objectId; returns the service's
    // status or a transport failure (DEAD_OBJECT, FAILED_TRANSACTION, and
    // -ETIMEDOUT when its turn, its request or its reply is not there by
    // deadline, which fails the connection). Any status other than OK
    // leaves reply empty.
    status_t transact(uint32_t objectId, uint32_t code, const Parcel& data, Parcel* reply,
                      uint32_t flags, Clock::time_point deadline = kNoDeadline);

    // Sends a request with no payload to the object objectId without
    // waiting, neither for room to send it, nor for a transaction under way
    // on the connection, nor for its reply, which the next transaction takes
    // first and drops. -EAGAIN when it could not go at once, DEAD_OBJECT
    // when the connection has failed.
    status_t post(uint32_t objectId, uint32_t code);

    // True once the connection has failed; a new one must be opened. Does
    // not wait for a transaction in progress.
    bool broken() const { return mBroken.load(); }
    // True once the other end has closed the connection. Never waits.
    bool peerGone() const;

private:
    explicit Connection(UniqueFd fd) : mFd(std::move(fd)) {}

    status_t send(uint32_t objectId, uint32_t code, const Parcel& data, uint32_t flags,
                  Clock::time_point deadline);
    status_t receive(Parcel* reply, Clock::time_point deadline);
    // Whether the socket is ready for events before deadline; a failure past
    // it otherwise. The socket itself never waits when there is a deadline.
    status_t waitUntilReady(short events, Clock::time_point deadline);
    // Reads and drops the replies to the requests posted before.
    status_t dropPostedReplies(Clock::time_point deadline);
    status_t transportFailure(status_t status);

    // Taken for a whole transaction, one request in flight at a time, by
    // waiting until deadline at most for the one before to end.
    bool takeTurn(Clock::time_point deadline);
    void endTurn();

    std::mutex mLock;
    std::condition_variable mTurnEnded;
    bool mInTurn = false;
    const UniqueFd mFd;
    std::atomic<bool> mBroken{false};
    std::vector<uint8_t> mBuffer;
    // Requests posted whose replies have not been read; changed under mLock
    // while no transaction has its turn, read by the one that has it.
    size_t mPostedReplies = 0;
};

}  // namespace android
