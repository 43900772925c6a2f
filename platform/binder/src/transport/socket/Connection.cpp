#include "transport/socket/Connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "wire/Frame.h"

namespace android {

namespace {
// Big enough that a usual reply arrives in one read.
constexpr size_t kFirstRead = 64 * 1024;

// Bounds each send and receive on socket to limit; zero lets them wait for
// as long as they must.
void limitWaits(int socket, std::chrono::milliseconds limit) {
    const timeval wait{static_cast<time_t>(limit.count() / 1000),
                       static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
}

}  // namespace

std::shared_ptr<Connection> Connection::open(UniqueFd fd,
                                             std::chrono::milliseconds firstExchangeWithin) {
    return std::shared_ptr<Connection>(new Connection(std::move(fd), firstExchangeWithin));
}

bool Connection::peerGone() const {
    // Only the hang-up is asked for: a reply being read is no sign of it.
    pollfd watched{mFd.get(), POLLRDHUP, 0};
    return poll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

status_t Connection::transact(uint32_t objectId, uint32_t code, const Parcel& data, Parcel* reply,
                              uint32_t flags) {
    Parcel discarded;
    if (reply == nullptr)
        reply = &discarded;
    reply->freeData();
    if (data.dataSize() > kMaxPayloadSize)
        return FAILED_TRANSACTION;
    std::lock_guard<std::mutex> lock(mLock);
    if (mBroken.load())
        return DEAD_OBJECT;
    if (mFirstExchangeWithin.count() == 0)
        return exchange(objectId, code, data, reply, flags);
    limitWaits(mFd.get(), mFirstExchangeWithin);
    const status_t status = exchange(objectId, code, data, reply, flags);
    limitWaits(mFd.get(), std::chrono::milliseconds{0});
    mFirstExchangeWithin = std::chrono::milliseconds{0};
    return status;
}

status_t Connection::exchange(uint32_t objectId, uint32_t code, const Parcel& data, Parcel* reply,
                              uint32_t flags) {
    status_t status = send(objectId, code, data, flags);
    if (status == OK)
        status = dropPostedReplies();
    return status == OK ? receive(reply) : status;
}

status_t Connection::post(uint32_t objectId, uint32_t code) {
    uint8_t header[frame::kHeaderSize];
    frame::Header fields;
    fields.kind = frame::Kind::Request;
    fields.objectId = objectId;
    fields.code = code;
    frame::encodeHeader(fields, header);
    // Nor for a transaction under way, which may wait on its reply.
    std::unique_lock<std::mutex> lock(mLock, std::try_to_lock);
    if (!lock.owns_lock())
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

status_t Connection::dropPostedReplies() {
    for (; mPostedReplies > 0; --mPostedReplies) {
        uint8_t header[frame::kHeaderSize];
        frame::Header fields;
        size_t have = 0;
        while (have < sizeof header) {
            const ssize_t n = recv(mFd.get(), header + have, sizeof header - have, 0);
            if (n < 0 && errno == EINTR)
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

status_t Connection::transportFailure(status_t status) {
    // The stream stands at an unknown point: it cannot carry another
    // transaction.
    mBroken.store(true);
    return status;
}

status_t Connection::send(uint32_t objectId, uint32_t code, const Parcel& data, uint32_t flags) {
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
        ssize_t n = sendmsg(mFd.get(), &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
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

status_t Connection::receive(Parcel* reply) {
    if (mBuffer.size() < kFirstRead)
        mBuffer.resize(kFirstRead);
    size_t have = 0;
    size_t want = frame::kHeaderSize;
    frame::Header header;
    bool headerRead = false;
    while (have < want) {
        ssize_t n = recv(mFd.get(), mBuffer.data() + have, mBuffer.size() - have, 0);
        if (n < 0 && errno == EINTR)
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
