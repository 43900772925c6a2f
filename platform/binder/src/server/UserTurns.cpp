/*
 * Keeps the peers that have work in one list per user and hands them out one per user in turn,
 * with trusted peers in a list apart. A user is in mLines and mRotation exactly while its line
 * holds a peer, and each queued peer keeps its own list position, so taking one out needs no
 * search of the lists.
 */
#include "server/UserTurns.h"

namespace android {

void UserTurns::add(ServedPeer& peer) {
    if (peer.queued)
        return;
    if (peer.trusted) {
        peer.queuedAt = mTrusted.insert(mTrusted.end(), &peer);
    } else {
        const uid_t user = peer.connection.user();
        auto [found, isNew] = mLines.try_emplace(user);
        Line& line = found->second;
        if (isNew)
            line.inRotation = mRotation.insert(mRotation.end(), user);
        peer.queuedAt = line.peers.insert(line.peers.end(), &peer);
    }
    peer.queued = true;
}

void UserTurns::remove(ServedPeer& peer) {
    if (!peer.queued)
        return;
    peer.queued = false;
    if (peer.trusted) {
        mTrusted.erase(peer.queuedAt);
        return;
    }
    auto found = mLines.find(peer.connection.user());
    Line& line = found->second;
    line.peers.erase(peer.queuedAt);
    if (line.peers.empty()) {
        mRotation.erase(line.inRotation);
        mLines.erase(found);
    }
}

ServedPeer* UserTurns::takeTrusted() {
    if (mTrusted.empty())
        return nullptr;
    ServedPeer* peer = mTrusted.front();
    remove(*peer);
    return peer;
}

ServedPeer* UserTurns::takeNextUser() {
    if (mRotation.empty())
        return nullptr;
    const uid_t user = mRotation.front();
    // Its turn taken: the user goes last, whatever it still has waiting.
    mRotation.splice(mRotation.end(), mRotation, mRotation.begin());
    // A user in rotation has at least one peer, so front() is valid; remove() then drops the user
    // if that was its last.
    ServedPeer* peer = mLines[user].peers.front();
    remove(*peer);
    return peer;
}

}  // namespace android
