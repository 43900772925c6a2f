#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <unordered_map>

#include <binder/ConnectionLimits.h>

namespace android {

// Each user's share of a server: the connections it holds and the bytes of
// its requests under way, against the limits. The server's own user and
// root get the trusted shares.
class PeerLimits {
public:
    explicit PeerLimits(uid_t owner) : mOwner(owner) {}

    void configure(const ConnectionLimits& limits) { mLimits = limits; }
    const ConnectionLimits& limits() const { return mLimits; }

    // Counts a new connection of user; false, counting nothing, when the
    // user holds all its share already.
    bool admit(uid_t user);
    void leave(uid_t user);

    // Counts bytes of a request under way against user's share; false,
    // counting nothing, when they do not fit.
    bool reserve(uid_t user, size_t bytes);
    void release(uid_t user, size_t bytes);

private:
    struct Share {
        size_t connections = 0;
        size_t pendingBytes = 0;
    };

    bool trusted(uid_t user) const { return user == mOwner || user == 0; }
    // Forgets a user that holds nothing any more.
    void forgetIfIdle(uid_t user);

    const uid_t mOwner;
    ConnectionLimits mLimits;
    std::unordered_map<uid_t, Share> mShares;
};

}  // namespace android
