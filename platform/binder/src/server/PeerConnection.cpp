#include "server/PeerConnection.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "objects/ObjectTable.h"
#include "server/PeerLimits.h"
#include "transport/socket/CallingSocket.h"

namespace android {

namespace {

// Reads per step at most: a client that never stops sending takes its turn
// with the others.
constexpr int kReadsPerStep = 16;

// The credentials of bytes that came with none, or of a request whose bytes
// came from more than one process: no process, no user.
constexpr ucred kNoSender{0, CallingPeer::kUnknownUid, CallingPeer::kUnknownUid};

// Closes the descriptors that c passes, if any: none is ever wanted, and each
// kept would count against the daemon's limit for good.
void closePassedDescriptors(cmsghdr& c) {
    if (c.cmsg_level != SOL_SOCKET || c.cmsg_type != SCM_RIGHTS || c.cmsg_len < CMSG_LEN(0))
        return;
    const size_t count = (c.cmsg_len - CMSG_LEN(0)) / sizeof(int);
    for (size_t i = 0; i < count; ++i) {
        int fd;
        memcpy(&fd, CMSG_DATA(&c) + i * sizeof(int), sizeof fd);
        close(fd);
    }
}

}  // namespace

PeerConnection::PeerConnection(UniqueFd fd, PeerLimits& limits, uid_t user)
    : mFd(std::move(fd)),
      mLimits(limits),
      mUser(user),
      mAdmitted(limits.admit(user)),
      mConnectorStart(mAdmitted ? calling_socket::connectorStart(mFd.get()) : 0),
      mSender(kNoSender),
      mIn(limits, user) {}

PeerConnection::~PeerConnection() {
    forgetReply();
    if (mAdmitted)
        mLimits.leave(mUser);
}

PeerConnection::Clock::time_point PeerConnection::busySince() const {
    if (wantsOutput())
        return mReplyWaitingSince;
    return mIn.started() ? mIn.startedAt() : Clock::time_point{};
}

void PeerConnection::markReady(bool readable, bool writable) {
    mReadable = mReadable || readable;
    mWritable = mWritable || writable;
}

bool PeerConnection::step() {
    return wantsOutput() ? flushOutput() : readRequest();
}

bool PeerConnection::readRequest() {
    for (int reads = 0; reads < kReadsPerStep; ++reads) {
        const size_t wanted = mIn.spaceSize();
        ucred sender;
        const ssize_t n = receive(mIn.space(), wanted, &sender);
        if (n == 0)
            return false;
        if (n < 0) {
            mReadable = false;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        noteSender(sender);
        const InputBuffer::Progress progress = mIn.received(static_cast<size_t>(n));
        if (progress == InputBuffer::Progress::Refused)
            return false;
        if (progress == InputBuffer::Progress::Complete) {
            answer();
            if (!flushOutput())
                return false;
            if (wantsOutput())
                mReplyWaitingSince = Clock::now();
            // One request per step: the next one, if any, waits its turn.
            return true;
        }
    }
    return true;
}

ssize_t PeerConnection::receive(uint8_t* into, size_t size, ucred* sender) {
    iovec part{into, size};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t n;
    do {
        n = recvmsg(mFd.get(), &message, MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    *sender = kNoSender;
    // A failed call leaves the control buffer as it was: nothing to read.
    if (n < 0)
        return n;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
            c->cmsg_len == CMSG_LEN(sizeof(ucred))) {
            memcpy(sender, CMSG_DATA(c), sizeof(ucred));
        }
        closePassedDescriptors(*c);
    }
    // Credentials cut short cannot be trusted, and the requests carry no
    // descriptors: such bytes are refused, with their connection.
    if ((message.msg_flags & MSG_CTRUNC) != 0) {
        errno = EPROTO;
        return -1;
    }
    return n;
}

void PeerConnection::noteSender(const ucred& sender) {
    const bool sameSender = sender.pid == mSender.pid && sender.uid == mSender.uid;
    if (!mIn.started()) {
        mSender = sender;
    } else if (!sameSender) {
        mSender = kNoSender;
    }
}

void PeerConnection::answer() {
    const frame::Header& request = mIn.header();
    auto reply = std::make_unique<Parcel>();
    Parcel data;
    status_t status;
    if (mIn.unfunded()) {
        status = NO_MEMORY;
    } else if (data.setData(mIn.payload(), request.payloadSize) != OK) {
        status = BAD_VALUE;
    } else {
        CallingPeer caller;
        caller.pid = mSender.pid;
        caller.uid = mSender.uid;
        calling_socket::Scope scope(caller, mFd.get(), mConnectorStart);
        status = dispatch(request.objectId, request.code, data, reply.get(), request.flags);
    }
    // The request's bytes leave the user's share before the reply's join it.
    mIn.clear();
    queueReply(status, status == OK ? std::move(reply) : nullptr);
}

void PeerConnection::queueReply(status_t status, std::unique_ptr<Parcel> payload) {
    if (payload != nullptr && payload->dataSize() > kMaxPayloadSize) {
        status = FAILED_TRANSACTION;
        payload.reset();
    }
    if (payload != nullptr && payload->dataSize() > 0) {
        // Counted until the client has taken it all: a client that does not
        // read pins no more than its user's share.
        const size_t size = frame::kHeaderSize + payload->dataSize();
        if (mLimits.reserve(mUser, size)) {
            mOutReserved = size;
        } else {
            status = NO_MEMORY;
            payload.reset();
        }
    }
    frame::Header header;
    header.kind = frame::Kind::Reply;
    header.status = status;
    header.payloadSize = payload != nullptr ? static_cast<uint32_t>(payload->dataSize()) : 0;
    frame::encodeHeader(header, mReplyHeader);
    mReply = std::move(payload);
    mOutSize = frame::kHeaderSize + header.payloadSize;
    mOutSent = 0;
}

bool PeerConnection::flushOutput() {
    while (mOutSent < mOutSize) {
        // Header and payload leave in one call, without copying the payload.
        iovec parts[2];
        size_t count = 0;
        if (mOutSent < frame::kHeaderSize)
            parts[count++] = {mReplyHeader + mOutSent, frame::kHeaderSize - mOutSent};
        const size_t payloadSent =
            mOutSent > frame::kHeaderSize ? mOutSent - frame::kHeaderSize : 0;
        if (mReply != nullptr && payloadSent < mReply->dataSize()) {
            parts[count++] = {const_cast<uint8_t*>(mReply->data()) + payloadSent,
                              mReply->dataSize() - payloadSent};
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = count;
        const ssize_t n = sendmsg(mFd.get(), &message, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            mWritable = false;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        mOutSent += static_cast<size_t>(n);
    }
    // Sent whole: the reply's buffer goes too.
    forgetReply();
    return true;
}

void PeerConnection::forgetReply() {
    mReply.reset();
    mLimits.release(mUser, mOutReserved);
    mOutReserved = 0;
    mOutSize = 0;
    mOutSent = 0;
}

}  // namespace android
