#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <binder/BinderServer.h>

namespace android {

namespace frame {
struct Header;
}

// The serving end of one client's connection, non-blocking. It answers one
// request at a time: while a reply has not been taken by the client, no
// further request of that client is read, so a client that stops reading
// holds up nobody but itself.
class PeerConnection {
public:
    PeerConnection(int fd, const CallingPeer& peer);
    ~PeerConnection();

    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    int fd() const { return mFd; }
    uint64_t id() const { return mPeer.connectionId; }
    bool wantsInput() const { return mOutSent == mOut.size(); }
    bool wantsOutput() const { return mOutSent < mOut.size(); }

    // Each returns false when the connection is over: closed by the client,
    // failed, or dropped for sending what is not a request.
    bool onReadable();
    bool onWritable();

private:
    // recv() that also gives the credentials the kernel attached to the
    // bytes (pid 0 and CallingPeer::kUnknownUid when none came).
    ssize_t receive(uint8_t* into, size_t size, ucred* sender);
    // Records who sent the bytes now arriving: held bytes and new ones from
    // different processes make a request that belongs to no one.
    void noteSender(const ucred& sender);
    bool answerRequests();
    void answer(const frame::Header& request, const uint8_t* payload);
    void queueReply(status_t status, const uint8_t* payload, size_t size);
    bool flushOutput();

    const int mFd;
    const CallingPeer mPeer;
    ucred mSender{0, CallingPeer::kUnknownUid, CallingPeer::kUnknownUid};
    std::vector<uint8_t> mIn;  // bytes [mInStart, mInEnd) are unanswered
    size_t mInStart = 0;
    size_t mInEnd = 0;
    std::vector<uint8_t> mOut;
    size_t mOutSent = 0;
};

}  // namespace android
