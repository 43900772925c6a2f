#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include <binder/ConnectionLimits.h>
#include <binder_private/TrustedUsers.h>

namespace android {

// Each user's share of a server: the descriptors held for it (its
// connections, and descriptors kept on its behalf) and the bytes of its
// requests and replies under way, against the limits. The server's own user
// and root get the trusted shares; every other user together holds no more
// descriptors than the server's limit less those kept for the trusted, and
// no more bytes than the total less those kept for them. Bytes of every user
// together never pass the total.
class PeerLimits {
public:
    explicit PeerLimits(uid_t owner) : mOwner(owner) {}

    void configure(const ConnectionLimits& limits) { mLimits = limits; }
    const ConnectionLimits& limits() const { return mLimits; }
    // The server's limit on descriptors, of which the untrusted users share
    // all but limits().descriptorsKeptForTrusted.
    void setDescriptorLimit(size_t descriptors);
    bool trusted(uid_t user) const { return isTrustedUser(user, mOwner); }

    // Counts a descriptor held for user, a connection or one kept for it;
    // false, counting nothing, when the user holds all its share already.
    bool admit(uid_t user);
    void leave(uid_t user);

    // Counts bytes of a request or reply under way against user's share and
    // the total; false, counting nothing, when they do not fit.
    bool reserve(uid_t user, size_t bytes);
    void release(uid_t user, size_t bytes);
    // Bytes released since the last call: what freeing may give back.
    size_t takeReleased();

private:
    struct Share {
        size_t descriptors = 0;
        size_t pendingBytes = 0;
    };

    // Forgets a user that holds nothing any more.
    void forgetIfIdle(uid_t user);

    const uid_t mOwner;
    ConnectionLimits mLimits;
    std::unordered_map<uid_t, Share> mShares;
    size_t mUntrustedDescriptors = 0;
    size_t mUntrustedCap = SIZE_MAX;
    size_t mPendingBytes = 0;
    size_t mUntrustedPendingBytes = 0;
    size_t mReleased = 0;
};

}  // namespace android
