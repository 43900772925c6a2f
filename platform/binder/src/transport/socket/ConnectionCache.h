#pragma once

#include <sys/types.h>

#include <list>
#include <memory>
#include <mutex>
#include <utility>

namespace android {

class Connection;

// The connections this process keeps to serving processes, one per process,
// so that every proxy of a process shares one connection. Bounded: the least
// recently used goes first, closing when its last user is done.
class ConnectionCache {
public:
    static constexpr size_t kCapacity = 32;

    static ConnectionCache& instance();

    // The connection to process pid, opened when needed; null when none can
    // be made, or, without waitForRoom, not at once. Never waits for a
    // transaction on a cached connection.
    std::shared_ptr<Connection> get(pid_t pid, bool waitForRoom = true);
    // True when the cached connection to pid has failed or its other end
    // has closed. Never waits.
    bool isGone(pid_t pid);

private:
    // The usable cached connection to pid, made the most recent; a broken
    // one is dropped. Called with mLock held.
    std::shared_ptr<Connection> find(pid_t pid);

    std::mutex mLock;
    std::list<std::pair<pid_t, std::shared_ptr<Connection>>> mRecentFirst;
};

}  // namespace android
