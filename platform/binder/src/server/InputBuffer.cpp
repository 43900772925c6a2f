#include "server/InputBuffer.h"

#include "server/PeerLimits.h"

namespace android {

namespace {

// Where the payload of an unfunded request goes, a piece at a time, to be
// dropped: one for the thread's loop, whatever number of connections.
constexpr size_t kDiscardSize = 16 * 1024;
thread_local uint8_t gDiscarded[kDiscardSize];

}  // namespace

InputBuffer::~InputBuffer() {
    clear();
}

uint8_t* InputBuffer::space() {
    if (mHeaderHave < frame::kHeaderSize)
        return mHeaderBytes + mHeaderHave;
    return mUnfunded ? gDiscarded : mPayload.get() + mPayloadHave;
}

size_t InputBuffer::spaceSize() const {
    if (mHeaderHave < frame::kHeaderSize)
        return frame::kHeaderSize - mHeaderHave;
    const size_t left = mHeader.payloadSize - mPayloadHave;
    return mUnfunded && left > kDiscardSize ? kDiscardSize : left;
}

InputBuffer::Progress InputBuffer::received(size_t n) {
    if (mHeaderHave == 0)
        mStartedAt = Clock::now();
    if (mHeaderHave < frame::kHeaderSize) {
        mHeaderHave += n;
        return mHeaderHave < frame::kHeaderSize ? Progress::Partial : beginPayload();
    }
    mPayloadHave += n;
    return mPayloadHave < mHeader.payloadSize ? Progress::Partial : Progress::Complete;
}

InputBuffer::Progress InputBuffer::beginPayload() {
    if (!frame::decodeHeader(mHeaderBytes, frame::Kind::Request, &mHeader) ||
        mHeader.payloadSize > mLimits.limits().maxRequestSize) {
        return Progress::Refused;
    }
    if (mHeader.payloadSize == 0)
        return Progress::Complete;
    if (!mLimits.reserve(mSender, mHeader.payloadSize)) {
        mUnfunded = true;
        return Progress::Partial;
    }
    mReserved = mHeader.payloadSize;
    // Not value-initialised: the pages are touched only as bytes arrive.
    // An allocation that fails throws, ending this connection alone.
    mPayload.reset(new uint8_t[mHeader.payloadSize]);
    return Progress::Partial;
}

void InputBuffer::clear() {
    mPayload.reset();
    mLimits.release(mSender, mReserved);
    mReserved = 0;
    mUnfunded = false;
    mHeaderHave = 0;
    mPayloadHave = 0;
}

}  // namespace android
