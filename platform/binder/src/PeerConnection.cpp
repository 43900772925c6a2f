#include "PeerConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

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

PeerConnection::PeerConnection(int fd, const CallingPeer& peer, PeerLimits& limits, uid_t user)
    : mFd(fd), mPeer(peer), mLimits(limits), mUser(user), mIn(limits, user) {}

PeerConnection::~PeerConnection() {
    close(mFd);
    mLimits.leave(mUser);
}

bool PeerConnection::onReadable() {
    for (int reads = 0; reads < kReadsPerWake && wantsInput(); ++reads) {
        const size_t wanted = mIn.spaceSize();
        ssize_t n;
        do {
            n = recv(mFd, mIn.space(), wanted, 0);
        } while (n < 0 && errno == EINTR);
        if (n == 0)
            return false;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK;
        const InputBuffer::Progress progress = mIn.received(static_cast<size_t>(n));
        if (progress == InputBuffer::Progress::Refused)
            return false;
        if (progress == InputBuffer::Progress::Complete) {
            answer(mIn.header(), mIn.payload());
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
        CallingPeerScope scope(mPeer);
        status = target->transact(request.code, data, &reply, request.flags);
    }
    if (status == OK && reply.dataSize() > frame::kMaxPayload)
        status = FAILED_TRANSACTION;
    if (status == OK) {
        queueReply(status, reply.data(), reply.dataSize());
    } else {
        queueReply(status, nullptr, 0);
    }
}

void PeerConnection::queueReply(status_t status, const uint8_t* payload, size_t size) {
    frame::Header header;
    header.kind = frame::Kind::Reply;
    header.status = status;
    header.payloadSize = static_cast<uint32_t>(size);
    mOutSent = 0;
    mOut.resize(frame::kHeaderSize + size);
    frame::encodeHeader(header, mOut.data());
    if (size > 0)
        std::copy(payload, payload + size, mOut.begin() + frame::kHeaderSize);
}

bool PeerConnection::flushOutput() {
    while (mOutSent < mOut.size()) {
        ssize_t n = send(mFd, mOut.data() + mOutSent, mOut.size() - mOutSent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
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
