#include "PeerConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include <binder/Parcel.h>

#include "CallingPeerScope.h"
#include "Frame.h"
#include "ObjectTable.h"

namespace android {

namespace {
constexpr size_t kReadChunk = 64 * 1024;
}

PeerConnection::PeerConnection(int fd, const CallingPeer& peer) : mFd(fd), mPeer(peer) {}

PeerConnection::~PeerConnection() {
    close(mFd);
}

bool PeerConnection::onReadable() {
    if (!wantsInput())
        return true;
    // Move what is left of a request to the front before reading more, so
    // that the buffer never holds more than one request and a chunk.
    if (mInStart > 0) {
        std::copy(mIn.begin() + mInStart, mIn.begin() + mInEnd, mIn.begin());
        mInEnd -= mInStart;
        mInStart = 0;
    }
    if (mIn.size() - mInEnd < kReadChunk)
        mIn.resize(mInEnd + kReadChunk);
    ssize_t n;
    do {
        n = recv(mFd, mIn.data() + mInEnd, mIn.size() - mInEnd, 0);
    } while (n < 0 && errno == EINTR);
    if (n == 0)
        return false;
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK;
    mInEnd += static_cast<size_t>(n);
    return answerRequests();
}

bool PeerConnection::onWritable() {
    return flushOutput() && answerRequests();
}

bool PeerConnection::answerRequests() {
    while (wantsInput() && mInEnd - mInStart >= frame::kHeaderSize) {
        frame::Header request;
        if (!frame::decodeHeader(mIn.data() + mInStart, frame::Kind::Request, &request)) {
            return false;
        }
        const size_t total = frame::kHeaderSize + request.payloadSize;
        if (mInEnd - mInStart < total)
            break;
        answer(request, mIn.data() + mInStart + frame::kHeaderSize);
        mInStart += total;
        if (!flushOutput())
            return false;
    }
    return true;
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
    mOut.clear();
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
    return true;
}

}  // namespace android
