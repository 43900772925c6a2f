#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <binder/BinderServer.h>

#include "InputBuffer.h"

namespace android {

class PeerLimits;

// The serving end of one client's connection, non-blocking. It answers one
// request at a time: while a reply has not been taken by the client, no
// further request of that client is read, so a client that stops reading
// holds up nobody but itself. It holds at most one request and one reply,
// each freed once done with, and counts as one of user's connections in
// limits from construction on.
class PeerConnection {
public:
    PeerConnection(int fd, const CallingPeer& peer, PeerLimits& limits, uid_t user);
    ~PeerConnection();

    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    int fd() const { return mFd; }
    uint64_t id() const { return mPeer.connectionId; }
    bool wantsInput() const { return mOutSent == mOut.size(); }
    bool wantsOutput() const { return mOutSent < mOut.size(); }
    // Whether part of a request has arrived, and since when.
    bool requestStarted() const { return mIn.started(); }
    InputBuffer::Clock::time_point requestStartedAt() const { return mIn.startedAt(); }

    // Each returns false when the connection is over: closed by the client,
    // failed, or dropped for sending what is not a request.
    bool onReadable();
    bool onWritable();

private:
    // recv() that also gives the credentials the kernel attached to the
    // bytes (pid 0 and CallingPeer::kUnknownUid when none came).
    ssize_t receive(uint8_t* into, size_t size, ucred* sender);
    // Records who sent the bytes now arriving: a request whose bytes came
    // from different processes belongs to no one.
    void noteSender(const ucred& sender);
    void answer(const frame::Header& request, const uint8_t* payload);
    void queueReply(status_t status, const uint8_t* payload, size_t size);
    bool flushOutput();

    const int mFd;
    const CallingPeer mPeer;
    PeerLimits& mLimits;
    const uid_t mUser;
    ucred mSender{0, CallingPeer::kUnknownUid, CallingPeer::kUnknownUid};
    InputBuffer mIn;
    std::vector<uint8_t> mOut;
    size_t mOutSent = 0;
};

}  // namespace android
