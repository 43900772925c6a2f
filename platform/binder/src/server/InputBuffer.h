#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "wire/Frame.h"

namespace android {

class PeerLimits;

// The request being received on one connection, and nothing more: its
// header in a fixed array, then a payload buffer of exactly the announced
// size, counted against the sender's share from the header on and freed as
// soon as the request is answered. A payload past the sender's share, or
// past what all users may hold together, is read and dropped instead, and
// the request marked unfunded, to be answered short. An idle connection
// holds no buffer.
class InputBuffer {
public:
    using Clock = std::chrono::steady_clock;
    enum class Progress { Partial, Complete, Refused };

    InputBuffer(PeerLimits& limits, uid_t sender) : mLimits(limits), mSender(sender) {}
    ~InputBuffer();
    InputBuffer(const InputBuffer&) = delete;
    InputBuffer& operator=(const InputBuffer&) = delete;

    // Where the next bytes received go, and how many may come: never past
    // the end of the current request.
    uint8_t* space();
    size_t spaceSize() const;

    // Takes n bytes just received into space(). Refused when the header is
    // not a request's or announces more than any request may hold: the
    // connection must be dropped. Throws std::bad_alloc when the payload
    // cannot be allocated.
    Progress received(size_t n);

    // The complete request; its payload is null when it was unfunded.
    const frame::Header& header() const { return mHeader; }
    const uint8_t* payload() const { return mPayload.get(); }
    bool unfunded() const { return mUnfunded; }
    // Forgets the request and frees its payload.
    void clear();

    // Whether part of a request has arrived, and since when.
    bool started() const { return mHeaderHave > 0; }
    Clock::time_point startedAt() const { return mStartedAt; }

private:
    Progress beginPayload();

    PeerLimits& mLimits;
    const uid_t mSender;
    uint8_t mHeaderBytes[frame::kHeaderSize] = {};
    size_t mHeaderHave = 0;
    frame::Header mHeader;
    std::unique_ptr<uint8_t[]> mPayload;
    size_t mPayloadHave = 0;
    size_t mReserved = 0;
    bool mUnfunded = false;
    Clock::time_point mStartedAt{};
};

}  // namespace android
