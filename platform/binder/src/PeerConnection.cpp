/*
 * Turns the bytes of a non-blocking socket into transactions on local objects and sends each reply
 * back. onReadable feeds mIn until a request is complete, answer runs it and queues the reply in
 * mOut, and flushOutput sends what the socket takes. Bytes left in mOut stop further reading until
 * onWritable has sent them. mSender follows the credentials of the bytes in mIn and becomes the
 * caller's identity.
 */
#include "PeerConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <binder/Parcel.h>

#include "CallingPeerScope.h"
#include "Frame.h"
#include "ObjectTable.h"
#include "PeerLimits.h"

namespace android {

namespace {
// Reads per wake-up at most: a client that never stops sending takes its
// turn with the others.
constexpr int kReadsPerWake = 16;
}  // namespace

// Takes over fd, and a place in limits that user must already have been admitted to; the
// destructor gives up both.
PeerConnection::PeerConnection(int fd, const CallingPeer& peer, PeerLimits& limits, uid_t user)
    : mFd(fd), mPeer(peer), mLimits(limits), mUser(user), mIn(limits, user) {}

PeerConnection::~PeerConnection() {
    close(mFd);
    mLimits.leave(mUser);
}

bool PeerConnection::onReadable() {
    for (int reads = 0; reads < kReadsPerWake && wantsInput(); ++reads) {
        const size_t wanted = mIn.spaceSize();
        ucred sender;
        const ssize_t n = receive(mIn.space(), wanted, &sender);
        if (n == 0)
            return false;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        // Runs before received takes the bytes in, since noteSender knows a request's first bytes
        // by mIn not having started.
        noteSender(sender);
        const InputBuffer::Progress progress = mIn.received(static_cast<size_t>(n));
        if (progress == InputBuffer::Progress::Refused)
            return false;
        if (progress == InputBuffer::Progress::Complete) {
            answer(mIn.header(), mIn.payload());
            // The payload pointer comes from mIn, so the buffer is cleared only once answer is
            // done with it.
            mIn.clear();
            if (!flushOutput())
                return false;
        }
        // Less than asked for: the socket holds no more for now.
        if (static_cast<size_t>(n) < wanted)
            break;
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
        n = recvmsg(mFd, &message, MSG_CMSG_CLOEXEC);
    } while (n < 0 && errno == EINTR);
    *sender = ucred{0, CallingPeer::kUnknownUid, CallingPeer::kUnknownUid};
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_CREDENTIALS &&
            c->cmsg_len == CMSG_LEN(sizeof(ucred))) {
            memcpy(sender, CMSG_DATA(c), sizeof(ucred));
        }
    }
    return n;
}

void PeerConnection::noteSender(const ucred& sender) {
    const bool sameSender = sender.pid == mSender.pid && sender.uid == mSender.uid;
    if (!mIn.started()) {
        mSender = sender;
    } else if (!sameSender) {
        // Bytes from pid 10 and then pid 11 end here; a later part from pid 10 differs from pid 0
        // too, so the request stays unowned.
        mSender = ucred{0, CallingPeer::kUnknownUid, CallingPeer::kUnknownUid};
    }
}

bool PeerConnection::onWritable() {
    return flushOutput();
}

void PeerConnection::answer(const frame::Header& request, const uint8_t* payload) {
    Parcel data, reply;
    status_t status;
    sp<BBinder> target = ObjectTable::instance().find(request.objectId);
    if (target == nullptr) {
        status = DEAD_OBJECT;
    } else if (data.setData(payload, request.payloadSize) != OK) {
        status = BAD_VALUE;
    } else {
        CallingPeer caller = mPeer;
        // The identity is that of this request's sender, as a connected socket can be shared
        // between processes.
        caller.pid = mSender.pid;
        caller.uid = mSender.uid;
        CallingPeerScope scope(caller, mFd);
        status = target->transact(request.code, data, &reply, request.flags);
    }
    if (status == OK && reply.dataSize() > frame::kMaxPayload)
        status = FAILED_TRANSACTION;
    if (status == OK) {
        queueReply(status, reply.data(), reply.dataSize());
    } else {
        // A failed call sends a header alone, and anything the target wrote to reply is dropped.
        queueReply(status, nullptr, 0);
    }
}

void PeerConnection::queueReply(status_t status, const uint8_t* payload, size_t size) {
    frame::Header header;
    header.kind = frame::Kind::Reply;
    header.status = status;
    header.payloadSize = static_cast<uint32_t>(size);
    // Overwriting mOut loses nothing: a request is read only after the previous reply went out
    // whole.
    mOutSent = 0;
    mOut.resize(frame::kHeaderSize + size);
    frame::encodeHeader(header, mOut.data());
    if (size > 0)
        std::copy(payload, payload + size, mOut.begin() + frame::kHeaderSize);
}

bool PeerConnection::flushOutput() {
    while (mOutSent < mOut.size()) {
        // MSG_NOSIGNAL makes a client that hung up an EPIPE error here instead of a SIGPIPE that
        // could end the process.
        ssize_t n = send(mFd, mOut.data() + mOutSent, mOut.size() - mOutSent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        // A full socket is no failure: with 60 of 100 bytes sent, mOutSent stays 60 and onWritable
        // later sends the other 40.
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        mOutSent += static_cast<size_t>(n);
    }
    // Sent whole: the reply's buffer goes too.
    std::vector<uint8_t>().swap(mOut);
    mOutSent = 0;
    return true;
}

}  // namespace android
