#pragma once

#include <atomic>
#include <chrono>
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
    // A connection over fd, a connected socket from address::connectTo....
    // With firstExchangeWithin, each wait of the first transaction (for its
    // request to go out, for its reply to come) is bounded by it; a wait
    // past it fails the connection.
    static std::shared_ptr<Connection> open(
        UniqueFd fd, std::chrono::milliseconds firstExchangeWithin = std::chrono::milliseconds{0});

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Sends a transaction to the object objectId; returns the service's
    // status or a transport failure (DEAD_OBJECT, FAILED_TRANSACTION). Any
    // status other than OK leaves reply empty.
    status_t transact(uint32_t objectId, uint32_t code, const Parcel& data, Parcel* reply,
                      uint32_t flags);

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
    Connection(UniqueFd fd, std::chrono::milliseconds firstExchangeWithin)
        : mFd(std::move(fd)), mFirstExchangeWithin(firstExchangeWithin) {}

    status_t exchange(uint32_t objectId, uint32_t code, const Parcel& data, Parcel* reply,
                      uint32_t flags);
    status_t send(uint32_t objectId, uint32_t code, const Parcel& data, uint32_t flags);
    status_t receive(Parcel* reply);
    // Reads and drops the replies to the requests posted before.
    status_t dropPostedReplies();
    status_t transportFailure(status_t status);

    // Held for a whole transaction: one request in flight at a time.
    std::mutex mLock;
    const UniqueFd mFd;
    std::atomic<bool> mBroken{false};
    // Zero once the first transaction is done, or when it is not bounded.
    std::chrono::milliseconds mFirstExchangeWithin;
    std::vector<uint8_t> mBuffer;
    // Requests posted whose replies have not been read.
    size_t mPostedReplies = 0;
};

}  // namespace android
