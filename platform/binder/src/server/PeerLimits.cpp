#include "server/PeerLimits.h"

namespace android {

void PeerLimits::setDescriptorLimit(size_t descriptors) {
    const size_t kept = mLimits.descriptorsKeptForTrusted;
    mUntrustedCap = descriptors > kept ? descriptors - kept : 0;
}

bool PeerLimits::admit(uid_t user) {
    const bool isTrusted = trusted(user);
    const size_t cap = isTrusted ? mLimits.connectionsPerTrustedUser : mLimits.connectionsPerUser;
    if (!isTrusted && mUntrustedConnections >= mUntrustedCap)
        return false;
    Share& share = mShares[user];
    if (share.connections >= cap) {
        forgetIfIdle(user);
        return false;
    }
    ++share.connections;
    if (!isTrusted)
        ++mUntrustedConnections;
    return true;
}

void PeerLimits::leave(uid_t user) {
    auto found = mShares.find(user);
    if (found == mShares.end() || found->second.connections == 0)
        return;
    --found->second.connections;
    if (!trusted(user))
        --mUntrustedConnections;
    forgetIfIdle(user);
}

bool PeerLimits::reserve(uid_t user, size_t bytes) {
    const size_t cap =
        trusted(user) ? mLimits.pendingBytesPerTrustedUser : mLimits.pendingBytesPerUser;
    Share& share = mShares[user];
    if (bytes > cap - share.pendingBytes) {
        forgetIfIdle(user);
        return false;
    }
    share.pendingBytes += bytes;
    return true;
}

void PeerLimits::release(uid_t user, size_t bytes) {
    auto found = mShares.find(user);
    if (found == mShares.end())
        return;
    found->second.pendingBytes -=
        bytes < found->second.pendingBytes ? bytes : found->second.pendingBytes;
    forgetIfIdle(user);
}

void PeerLimits::forgetIfIdle(uid_t user) {
    auto found = mShares.find(user);
    if (found != mShares.end() && found->second.connections == 0 &&
        found->second.pendingBytes == 0) {
        mShares.erase(found);
    }
}

}  // namespace android
