#pragma once

#include <sys/socket.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include <binder/CallingPeer.h>
#include <binder/Parcel.h>
#include <utils/UniqueFd.h>

#include "server/InputBuffer.h"
#include "wire/Frame.h"

namespace android {

class PeerLimits;

// The serving end of one client's connection, non-blocking, served a step
// at a time by the loop. It answers one request at a time: while a reply has not been taken by the
// client, no further request of that client is read, so a client that stops reading holds up nobody
// but itself. It holds at most one request and one reply, each counted against the connecting
// user's share and freed once done with. It asks limits to admit it as one of user's connections,
// and leaves its share when it goes.
class PeerConnection {
public:
    using Clock = InputBuffer::Clock;

    PeerConnection(UniqueFd fd, PeerLimits& limits, uid_t user);
    ~PeerConnection();

    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    // False when the user held all its share of connections already: the
    // connection must go at once.
    bool admitted() const { return mAdmitted; }
    int fd() const { return mFd.get(); }
    uid_t user() const { return mUser; }
    bool wantsOutput() const { return mOutSent < mOutSize; }
    // Since when the exchange under way has waited on the client: the first
    // byte of its request, or its reply being left unsent. The epoch when
    // nothing is under way.
    Clock::time_point busySince() const;

    // What the socket was last said to be ready for; each stays so until a
    // read or a write finds nothing to do. A new connection is taken as
    // ready for both.
    void markReady(bool readable, bool writable);
    // Whether a step would do something now: send when a reply is under
    // way, otherwise read.
    bool hasWork() const { return wantsOutput() ? mWritable : mReadable; }
    // Sends what is left of the reply, or reads until one request is
    // answered (its reply sent as far as the socket takes it) or the socket
    // holds no more. False when the connection is over: closed by the
    // client, failed, or dropped for sending what is not a request.
    // Allocations that fail throw std::bad_alloc.
    bool step();

private:
    bool readRequest();
    // recv() that also gives the credentials the kernel attached to the
    // bytes (kNoSender when none came).
    ssize_t receive(uint8_t* into, size_t size, ucred* sender);
    // Records who sent the bytes now arriving: a request whose bytes came
    // from different processes belongs to no one.
    void noteSender(const ucred& sender);
    void answer();
    // Queues the reply: payload when its status is OK and it fits its
    // receiver's share, otherwise a short error reply.
    void queueReply(status_t status, std::unique_ptr<Parcel> payload);
    bool flushOutput();
    void forgetReply();

    const UniqueFd mFd;
    PeerLimits& mLimits;
    const uid_t mUser;
    const bool mAdmitted;
    // When the connecting process started, where the kernel gives no
    // descriptor of it (connectorStart()).
    const uint64_t mConnectorStart;
    ucred mSender;
    InputBuffer mIn;
    uint8_t mReplyHeader[frame::kHeaderSize] = {};
    std::unique_ptr<Parcel> mReply;
    size_t mOutSize = 0;  // the reply's header and payload
    size_t mOutSent = 0;
    size_t mOutReserved = 0;
    Clock::time_point mReplyWaitingSince{};
    bool mReadable = true;
    bool mWritable = true;
};

}  // namespace android
