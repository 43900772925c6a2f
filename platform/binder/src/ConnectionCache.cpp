/*
 * Hands out one shared connection per process id, kept most recently used first, and opens a new
 * one when none is cached or the cached one is broken.
 */
#include "ConnectionCache.h"

#include "Address.h"
#include "Connection.h"

namespace android {

ConnectionCache& ConnectionCache::instance() {
    static ConnectionCache* cache = new ConnectionCache;
    return *cache;
}

std::shared_ptr<Connection> ConnectionCache::get(pid_t pid) {
    std::lock_guard<std::mutex> lock(mLock);
    for (auto entry = mRecentFirst.begin(); entry != mRecentFirst.end(); ++entry) {
        if (entry->first != pid)
            continue;
        if (entry->second->broken()) {
            mRecentFirst.erase(entry);
            break;
        }
        mRecentFirst.splice(mRecentFirst.begin(), mRecentFirst, entry);
        return entry->second;
    }
    // Opened with mLock held, so that two threads asking for the same pid share one connection.
    std::shared_ptr<Connection> connection = Connection::open(address::forProcess(pid));
    if (!connection)
        return nullptr;
    mRecentFirst.emplace_front(pid, connection);
    // Eviction drops only the cache's reference; callers still using that connection keep it
    // alive.
    if (mRecentFirst.size() > kCapacity)
        mRecentFirst.pop_back();
    return connection;
}

}  // namespace android
