#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <testsupport/users.h>
#include <utils/UniqueFd.h>

// Floods a daemon as another local user would: a child process that takes
// the identity of nobody (uid 65534), opens many connections and holds them.
namespace testsupport {

// True when this process may take nobody's identity: it runs as root and
// nobody is mapped (can_act_as), so not as the only mapped user of a user
// namespace.
bool can_switch_to_nobody();

// Child processes that write to one report pipe and end once released: the
// shape of every flood below.
class ReleasedChildren {
public:
    // Runs body(index, report, release) in each of count children, which
    // end when it returns. Each child holds no other descriptor of this process's
    // but the standard streams, so that each group stops on its own.
    ReleasedChildren(size_t count, const std::function<void(size_t, int, int)>& body);
    ~ReleasedChildren() { release(); }
    ReleasedChildren(const ReleasedChildren&) = delete;
    ReleasedChildren& operator=(const ReleasedChildren&) = delete;

    size_t size() const { return mChildren.size(); }
    // The read end of the children's reports; invalid when none could start.
    int report() const { return mReport.get(); }
    // Tells the children to end and waits until they have.
    void release();

private:
    std::vector<pid_t> mChildren;
    android::UniqueFd mReport;
    android::UniqueFd mRelease;
};

// The connections of one flood, held by child processes until stop(): as
// many as their descriptor limits need.
class Flood {
public:
    // Once: each connection sends its bytes and never reads. Busy: each
    // sends its bytes again as soon as it has read a whole reply, for as
    // long as the flood lasts.
    enum class Pace { Once, Busy };

    // Starts the children, acting as user: together they connect count
    // times to address, send bytes on each at pace, and keep every
    // connection open.
    Flood(const std::string& address, size_t count, const std::vector<uint8_t>& bytes,
          uid_t user = kNobody, Pace pace = Pace::Once);
    ~Flood();
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

    // Waits until every connection is made and its bytes are sent (or the
    // daemon refused them). False when a child failed; error() says why.
    bool wait_ready();
    const std::string& error() const { return mError; }
    // Connections on which all the bytes went out, as the children counted.
    size_t fully_sent() const { return mFullySent; }

    // Closes every connection and waits for the children to end.
    void stop();

private:
    // Each reports one line once ready, and closes its connections when released.
    ReleasedChildren mChildren;
    std::string mError;
    size_t mFullySent = 0;
};

// Processes acting as user that connect to a daemon and close again, as
// fast as they can, until stop() (or 60 s at most).
class ConnectChurn {
public:
    ConnectChurn(const std::string& address, size_t processes, uid_t user = kNobody);
    ~ConnectChurn();
    ConnectChurn(const ConnectChurn&) = delete;
    ConnectChurn& operator=(const ConnectChurn&) = delete;

    // Stops the processes and counts what they did.
    void stop();
    // Connections made and closed, all processes together, once stopped.
    size_t connections() const { return mConnections; }

private:
    // Each reports its count once released.
    ReleasedChildren mChildren;
    size_t mConnections = 0;
};

}  // namespace testsupport
