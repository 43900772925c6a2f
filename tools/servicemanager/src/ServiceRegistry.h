#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <binder/IBinder.h>
#include <utils/Errors.h>
#include <utils/UniqueFd.h>

namespace android {

// The names the manager knows, in registration order, each with its binder
// and the process that registered it, which holds it until it exits. Each
// name carries its registration number, so that a listing goes on from the
// last name it has, however many went before it. Every operation costs the
// same whatever the number of names, but for a logarithm.
class ServiceRegistry {
public:
    // Who registers: the process, a descriptor of it (see callingProcess()),
    // and its user.
    struct Registrant {
        pid_t pid = 0;
        UniqueFd process;
        uid_t uid = 0;
    };
    // Told of each process descriptor held, with the binder of the
    // process's first registration, and of each let go (before it is closed,
    // while that binder is still held), so that the exit of the process that
    // serves it can be watched and the descriptor counted against uid's
    // share of the manager (-EMFILE when it is full).
    using ProcessWatch =
        std::function<status_t(const sp<IBinder>& served, int descriptor, pid_t pid, uid_t uid)>;
    using ProcessUnwatch = std::function<void(int descriptor)>;

    void setProcessWatch(ProcessWatch watch, ProcessUnwatch unwatch);
    // Told of the binder a name pointed at when a trusted registrant takes
    // the name over (see add()), so that its registrant can be told.
    using TakenOver = std::function<void(const sp<IBinder>& replaced, const std::u16string& name)>;
    void setTakeoverNotice(TakenOver takenOver) { mTakenOver = std::move(takenOver); }

    // A name listed first that no check finds: a service already gone. It
    // stays listed for the manager's lifetime: a registration may take it,
    // and it is stale again once that registrant's process has exited.
    void addStale(const std::u16string& name);
    // ALREADY_EXISTS when a live process of another holds name, unless the
    // registrant is trusted (root, the manager's own user) and the holder is
    // not: a trusted name taken while its registrant was away (a manager
    // restarting) goes back to it, and the other's binder is told of it.
    // kOverLimit past the registrant's user's limits on names,
    // kOverProcessLimit past its share of the manager's descriptors (the
    // watch's -EMFILE). The process that holds name may register it again,
    // for another of its binders.
    status_t add(const std::u16string& name, const sp<IBinder>& binder, Registrant registrant);
    sp<IBinder> check(const std::u16string& name) const;
    // Every name by registration number, in the listing's order.
    const std::map<uint64_t, std::u16string>& inOrder() const { return mOrder; }
    // Forgets every name process pid registered; the manager calls it when
    // that process has exited, or asks for it.
    void dropProcess(pid_t pid);

private:
    struct Entry {
        uint64_t number = 0;
        sp<IBinder> binder;
        pid_t holder = 0;    // 0 while the name is stale
        bool stale = false;  // listed from the start, stale when not held
    };
    struct Process {
        UniqueFd descriptor;
        sp<IBinder> served;  // what its exit is watched through
        uid_t uid = 0;
        std::vector<std::u16string> names;
    };
    struct Usage {
        size_t names = 0;
        size_t bytes = 0;
    };

    // Drops pid's names when it has exited, though its exit has not been
    // seen yet; true when it is gone.
    bool droppedIfExited(pid_t pid);
    bool withinLimits(uid_t uid, const std::u16string& name) const;
    bool trusted(uid_t uid) const;
    // The name leaves its holder's names and its user's count.
    void release(const std::u16string& name, pid_t holder);
    // The registrant's process held and watched (once); the watch's failure
    // otherwise.
    status_t holdProcess(Registrant& registrant, const sp<IBinder>& served);

    uint64_t mLastNumber = 0;
    std::map<uint64_t, std::u16string> mOrder;
    std::unordered_map<std::u16string, Entry> mByName;
    std::unordered_map<pid_t, Process> mProcesses;
    std::unordered_map<uid_t, Usage> mUsage;
    ProcessWatch mWatch;
    ProcessUnwatch mUnwatch;
    TakenOver mTakenOver;
};

}  // namespace android
