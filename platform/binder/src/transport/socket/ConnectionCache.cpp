/*
 * Hands out one shared connection per process id from a list kept in order of last use, guarded by
 * mLock. get() looks in the list, connects with the lock released, then looks again before it
 * inserts. isGone() only peeks: it neither reorders the list nor drops a broken entry.
 */
#include "transport/socket/ConnectionCache.h"

#include "transport/socket/Address.h"
#include "transport/socket/Connection.h"

namespace android {

ConnectionCache& ConnectionCache::instance() {
    static ConnectionCache* cache = new ConnectionCache;
    return *cache;
}

std::shared_ptr<Connection> ConnectionCache::find(pid_t pid) {
    for (auto entry = mRecentFirst.begin(); entry != mRecentFirst.end(); ++entry) {
        if (entry->first != pid)
            continue;
        if (entry->second->broken()) {
            mRecentFirst.erase(entry);
            return nullptr;
        }
        // Moves the node itself, so entry stays valid for the return below.
        mRecentFirst.splice(mRecentFirst.begin(), mRecentFirst, entry);
        return entry->second;
    }
    return nullptr;
}

bool ConnectionCache::isGone(pid_t pid) {
    std::lock_guard<std::mutex> lock(mLock);
    for (const auto& [cachedPid, connection] : mRecentFirst) {
        if (cachedPid == pid)
            return connection->broken() || connection->peerGone();
    }
    return false;
}

std::shared_ptr<Connection> ConnectionCache::get(pid_t pid, bool waitForRoom) {
    {
        std::lock_guard<std::mutex> lock(mLock);
        if (std::shared_ptr<Connection> cached = find(pid))
            return cached;
    }
    // Connecting may wait on the other process: other callers go on meanwhile.
    UniqueFd socket;
    if (address::connectToProcess(pid, &socket, waitForRoom) != OK)
        return nullptr;
    std::shared_ptr<Connection> opened = Connection::open(std::move(socket));
    // Declared after opened, so when the cached one wins, the lock is released before the surplus
    // connection is destroyed.
    std::lock_guard<std::mutex> lock(mLock);
    // Another caller may have connected to pid meanwhile: keep one of the two.
    if (std::shared_ptr<Connection> cached = find(pid))
        return cached;
    mRecentFirst.emplace_front(pid, opened);
    // Each insert adds one entry, so one removal is enough: the 33rd pushes out the last.
    if (mRecentFirst.size() > kCapacity)
        mRecentFirst.pop_back();
    return opened;
}

}  // namespace android
