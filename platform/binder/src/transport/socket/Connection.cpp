#include "transport/socket/Connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "wire/Frame.h"

namespace android {

namespace {
// Big enough that a usual reply arrives in one read; what a connection kept
// in a cache holds between transactions.
constexpr size_t kFirstRead = 64 * 1024;

bool bounded(Connection::Clock::time_point deadline) {
    return deadline != Connection::kNoDeadline;
}

// With a deadline, the socket's calls never wait: waitUntilReady() does.
int waitFlags(Connection::Clock::time_point deadline) {
    return bounded(deadline) ? MSG_DONTWAIT : 0;
}

}  // namespace

std::shared_ptr<Connection> Connection::open(UniqueFd fd) {
    return std::shared_ptr<Connection>(new Connection(std::move(fd)));
}

bool Connection::peerGone() const {
    // Only the hang-up is asked for: a reply being read is no sign of it.
    pollfd watched{mFd.get(), POLLRDHUP, 0};
    // The zero timeout makes poll() return at once; POLLHUP and POLLERR are reported without being
    // asked for.
    return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

status_t Connection::transact(uint32_t objectId, uint32_t code, const Parcel& data, Parcel* reply,
                              uint32_t flags, Clock::time_point deadline) {
    Parcel discarded;
    if (reply == nullptr)
        reply = &discarded;
    reply->freeData();
    if (data.dataSize() > kMaxPayloadSize)
        return FAILED_TRANSACTION;
    // A transaction waiting its turn behind one that hangs keeps its deadline.
    if (!takeTurn(deadline))
        return -ETIMEDOUT;
    status_t status = mBroken.load() ? DEAD_OBJECT : send(objectId, code, data, flags, deadline);
    if (status == OK)
        status = dropPostedReplies(deadline);
    if (status == OK)
        status = receive(reply, deadline);
    // What a large reply needed goes back at once.
    if (mBuffer.size() > kFirstRead)
        std::vector<uint8_t>(kFirstRead).swap(mBuffer);
    endTurn();
    return status;
}

status_t Connection::post(uint32_t objectId, uint32_t code) {
    uint8_t header[frame::kHeaderSize];
    frame::Header fields;
    fields.kind = frame::Kind::Request;
    fields.objectId = objectId;
    fields.code = code;
    frame::encodeHeader(fields, header);
    // Nor for a transaction under way, which may wait on its reply.
    std::lock_guard<std::mutex> lock(mLock);
    if (mInTurn)
        return -EAGAIN;
    if (mBroken.load())
        return DEAD_OBJECT;
    ssize_t n;
    do {
        n = ::send(mFd.get(), header, sizeof header, MSG_NOSIGNAL | MSG_DONTWAIT);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return -EAGAIN;
    // Part of a frame leaves the stream at an unknown point.
    if (n != static_cast<ssize_t>(sizeof header))
        return transportFailure(DEAD_OBJECT);
    ++mPostedReplies;
    return OK;
}

status_t Connection::dropPostedReplies(Clock::time_point deadline) {
    for (; mPostedReplies > 0; --mPostedReplies) {
        uint8_t header[frame::kHeaderSize];
        frame::Header fields;
        size_t have = 0;
        while (have < sizeof header) {
            if (bounded(deadline)) {
                if (const status_t status = waitUntilReady(POLLIN, deadline); status != OK)
                    return status;
            }
            const ssize_t n =
                recv(mFd.get(), header + have, sizeof header - have, waitFlags(deadline));
            if (n < 0 && (errno == EINTR || errno == EAGAIN))
                continue;
            if (n <= 0)
                return transportFailure(DEAD_OBJECT);
            have += static_cast<size_t>(n);
        }
        // The reply to a posted request carries nothing.
        if (!frame::decodeHeader(header, frame::Kind::Reply, &fields) || fields.payloadSize != 0)
            return transportFailure(FAILED_TRANSACTION);
    }
    return OK;
}

bool Connection::takeTurn(Clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mLock);
    const auto turnFree = [this] { return !mInTurn; };
    if (!bounded(deadline))
        mTurnEnded.wait(lock, turnFree);
    else if (!mTurnEnded.wait_until(lock, deadline, turnFree))
        return false;
    mInTurn = true;
    return true;
}

void Connection::endTurn() {
    {
        std::lock_guard<std::mutex> lock(mLock);
        mInTurn = false;
    }
    mTurnEnded.notify_one();
}

status_t Connection::waitUntilReady(short events, Clock::time_point deadline) {
    for (;;) {
        const auto left =
            std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            return transportFailure(-ETIMEDOUT);
        pollfd ready{mFd.get(), events, 0};
        const int n = poll(&ready, 1, static_cast<int>(std::min<int64_t>(left, INT32_MAX)));
        if (n > 0)
            return OK;
        if (n < 0 && errno != EINTR)
            return transportFailure(DEAD_OBJECT);
    }
}

status_t Connection::transportFailure(status_t status) {
    // The stream stands at an unknown point: it cannot carry another
    // transaction.
    mBroken.store(true);
    return status;
}

status_t Connection::send(uint32_t objectId, uint32_t code, const Parcel& data, uint32_t flags,
                          Clock::time_point deadline) {
    uint8_t header[frame::kHeaderSize];
    frame::Header fields;
    fields.kind = frame::Kind::Request;
    fields.objectId = objectId;
    fields.code = code;
    fields.flags = flags;
    fields.payloadSize = static_cast<uint32_t>(data.dataSize());
    frame::encodeHeader(fields, header);

    // Header and payload leave in one call, without copying the payload.
    iovec parts[2] = {{header, sizeof header},
                      {const_cast<uint8_t*>(data.data()), data.dataSize()}};
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = data.dataSize() > 0 ? 2 : 1;
    while (message.msg_iovlen > 0) {
        ssize_t n = sendmsg(mFd.get(), &message, MSG_NOSIGNAL | waitFlags(deadline));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            if (const status_t status = waitUntilReady(POLLOUT, deadline); status != OK)
                return status;
            continue;
        }
        if (n < 0)
            return transportFailure(DEAD_OBJECT);
        auto sent = static_cast<size_t>(n);
        while (message.msg_iovlen > 0 && sent >= message.msg_iov->iov_len) {
            sent -= message.msg_iov->iov_len;
            ++message.msg_iov;
            --message.msg_iovlen;
        }
        if (message.msg_iovlen > 0) {
            message.msg_iov->iov_base = static_cast<uint8_t*>(message.msg_iov->iov_base) + sent;
            message.msg_iov->iov_len -= sent;
        }
    }
    return OK;
}

status_t Connection::receive(Parcel* reply, Clock::time_point deadline) {
    if (mBuffer.size() < kFirstRead)
        mBuffer.resize(kFirstRead);
    size_t have = 0;
    size_t want = frame::kHeaderSize;
    frame::Header header;
    bool headerRead = false;
    while (have < want) {
        // A reply is seldom there at once: waited for first, so that a
        // bounded read costs one call more than a blocking one, not two.
        if (bounded(deadline)) {
            if (const status_t status = waitUntilReady(POLLIN, deadline); status != OK)
                return status;
        }
        ssize_t n =
            recv(mFd.get(), mBuffer.data() + have, mBuffer.size() - have, waitFlags(deadline));
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return transportFailure(DEAD_OBJECT);
        have += static_cast<size_t>(n);
        if (!headerRead && have >= frame::kHeaderSize) {
            if (!frame::decodeHeader(mBuffer.data(), frame::Kind::Reply, &header)) {
                return transportFailure(FAILED_TRANSACTION);
            }
            headerRead = true;
            want = frame::kHeaderSize + header.payloadSize;
            if (mBuffer.size() < want)
                mBuffer.resize(want);
        }
    }
    // One request is in flight at a time: anything past the reply is not ours.
    if (have != want)
        return transportFailure(FAILED_TRANSACTION);
    if (header.status != OK)
        return header.status;
    if (reply->setData(mBuffer.data() + frame::kHeaderSize, header.payloadSize) != OK) {
        return FAILED_TRANSACTION;
    }
    return OK;
}

}  // namespace android
