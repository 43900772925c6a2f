/*
 * Keeps a per-user tally of descriptors and pending bytes next to the sums over users, and checks
 * a request against both. Admitting and reserving test every limit before changing a count, so a
 * refusal leaves nothing to undo; leaving and releasing take the same amounts back from the same
 * counters. A user's entry lasts only while it holds something.
 */
#include "server/PeerLimits.h"

namespace android {

namespace {

// Whether bytes more fit beside held under cap.
bool fits(size_t held, size_t bytes, size_t cap) {
    // Testing held first keeps the subtraction from wrapping: with held 120 and cap 100, even zero
    // bytes are refused.
    return held <= cap && bytes <= cap - held;
}

}  // namespace

void PeerLimits::setDescriptorLimit(size_t descriptors) {
    const size_t kept = mLimits.descriptorsKeptForTrusted;
    // Worked out only here, so a later configure() does not move it. With 64 kept, a limit of 1024
    // leaves 960, and a limit of 50 leaves 0.
    mUntrustedCap = descriptors > kept ? descriptors - kept : 0;
}

bool PeerLimits::admit(uid_t user) {
    const bool isTrusted = trusted(user);
    const size_t cap = isTrusted ? mLimits.connectionsPerTrustedUser : mLimits.connectionsPerUser;
    if (!isTrusted && mUntrustedDescriptors >= mUntrustedCap)
        return false;
    Share& share = mShares[user];
    if (share.descriptors >= cap) {
        // The lookup above may have just made an empty entry, as when cap is 0; share may dangle
        // after this.
        forgetIfIdle(user);
        return false;
    }
    ++share.descriptors;
    if (!isTrusted)
        ++mUntrustedDescriptors;
    return true;
}

void PeerLimits::leave(uid_t user) {
    auto found = mShares.find(user);
    if (found == mShares.end() || found->second.descriptors == 0)
        return;
    --found->second.descriptors;
    if (!trusted(user))
        --mUntrustedDescriptors;
    forgetIfIdle(user);
}

bool PeerLimits::reserve(uid_t user, size_t bytes) {
    const bool isTrusted = trusted(user);
    const size_t cap = isTrusted ? mLimits.pendingBytesPerTrustedUser : mLimits.pendingBytesPerUser;
    const size_t kept = mLimits.pendingBytesKeptForTrusted;
    const size_t total = mLimits.pendingBytesOfAllUsers;
    const size_t untrustedTotal = total > kept ? total - kept : 0;
    Share& share = mShares[user];
    if (!fits(share.pendingBytes, bytes, cap) || !fits(mPendingBytes, bytes, total) ||
        (!isTrusted && !fits(mUntrustedPendingBytes, bytes, untrustedTotal))) {
        forgetIfIdle(user);
        return false;
    }
    share.pendingBytes += bytes;
    mPendingBytes += bytes;
    if (!isTrusted)
        mUntrustedPendingBytes += bytes;
    return true;
}

void PeerLimits::release(uid_t user, size_t bytes) {
    auto found = mShares.find(user);
    if (found == mShares.end())
        return;
    const size_t held = found->second.pendingBytes;
    // Clamped so that no counter wraps: releasing 150 of 100 held takes 100 from each.
    const size_t freed = bytes < held ? bytes : held;
    found->second.pendingBytes -= freed;
    mPendingBytes -= freed;
    if (!trusted(user))
        mUntrustedPendingBytes -= freed;
    mReleased += freed;
    forgetIfIdle(user);
}

size_t PeerLimits::takeReleased() {
    const size_t released = mReleased;
    mReleased = 0;
    return released;
}

void PeerLimits::forgetIfIdle(uid_t user) {
    auto found = mShares.find(user);
    if (found != mShares.end() && found->second.descriptors == 0 &&
        found->second.pendingBytes == 0) {
        mShares.erase(found);
    }
}

}  // namespace android
