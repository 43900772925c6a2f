/*
 * Keeps the table of registered names and ties each to the process that registered it. add()
 * clears away a holder that has exited or may be displaced, checks the limits, has the process
 * watched, and only then enters the name; dropProcess() undoes this for one process. Four maps
 * must change together: mByName for the entries, mOrder for the listing by number, mProcesses for
 * who holds what, and mUsage for the counts per user.
 */
#include "ServiceRegistry.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>

#include <binder_private/ServiceManagerProtocol.h>
#include <binder_private/TrustedUsers.h>

namespace android {

namespace protocol = service_manager_protocol;

namespace {

size_t bytesOf(const std::u16string& name) {
    return name.size() * sizeof(char16_t);
}

}  // namespace

void ServiceRegistry::setProcessWatch(ProcessWatch watch, ProcessUnwatch unwatch) {
    mWatch = std::move(watch);
    mUnwatch = std::move(unwatch);
}

void ServiceRegistry::addStale(const std::u16string& name) {
    if (mByName.count(name) != 0)
        return;
    Entry& entry = mByName[name];
    entry.stale = true;
    entry.number = ++mLastNumber;
    mOrder.emplace(entry.number, name);
}

status_t ServiceRegistry::add(const std::u16string& name, const sp<IBinder>& binder,
                              Registrant registrant) {
    auto found = mByName.find(name);
    if (found != mByName.end() && found->second.holder != 0 &&
        found->second.holder != registrant.pid && !droppedIfExited(found->second.holder)) {
        const pid_t holder = found->second.holder;
        // A trusted registrant may displace only an untrusted holder; between two trusted users,
        // or two untrusted ones, the first keeps the name.
        if (!trusted(registrant.uid) || trusted(mProcesses[holder].uid))
            return ALREADY_EXISTS;
        // Not counted for the trusted registrant, nor held by the other any
        // more; a failure below leaves the name stale or gone, never the
        // other's.
        release(name, holder);
        found->second.holder = 0;
        // Called before the binder is cleared, as the callback is given the old one.
        if (mTakenOver)
            mTakenOver(found->second.binder, name);
        found->second.binder = nullptr;
    }
    // The registrant's own earlier entry, when its id was another's before.
    if (registrant.pid != 0)
        droppedIfExited(registrant.pid);
    // Looked up again, as droppedIfExited() may have erased the entry that found pointed to.
    found = mByName.find(name);
    if (found != mByName.end() && found->second.holder == registrant.pid) {
        // Only the binder changes: place and counts stay, and no limit is checked.
        found->second.binder = binder;
        return OK;
    }
    if (!withinLimits(registrant.uid, name))
        return protocol::kOverLimit;
    const status_t held = holdProcess(registrant, binder);
    if (held != OK)
        return held;
    Process& process = mProcesses[registrant.pid];
    process.names.push_back(name);
    Usage& usage = mUsage[registrant.uid];
    // Trusted users are counted here too and only let off the limit: release() and dropProcess()
    // subtract without asking who the user is.
    ++usage.names;
    usage.bytes += bytesOf(name);
    if (found == mByName.end()) {
        found = mByName.emplace(name, Entry{}).first;
        // Numbers only grow, so a listing can go on after its last number even when names went
        // away between pages.
        found->second.number = ++mLastNumber;
        mOrder.emplace(found->second.number, name);
    }
    // A stale name keeps its place.
    found->second.binder = binder;
    found->second.holder = registrant.pid;
    return OK;
}

sp<IBinder> ServiceRegistry::check(const std::u16string& name) const {
    auto found = mByName.find(name);
    return found != mByName.end() ? found->second.binder : nullptr;
}

bool ServiceRegistry::trusted(uid_t uid) const {
    return isTrustedUser(uid, geteuid());
}

bool ServiceRegistry::withinLimits(uid_t uid, const std::u16string& name) const {
    // Root's and the manager's own user's names are not counted.
    if (trusted(uid))
        return true;
    auto found = mUsage.find(uid);
    if (found == mUsage.end())
        return true;
    // One more name must fit, hence < for the count; the bytes already include the new name, ten
    // for one of five units, so they may reach the limit exactly.
    return found->second.names < protocol::kMaxNamesPerUser &&
           found->second.bytes + bytesOf(name) <= protocol::kMaxNameBytesPerUser;
}

status_t ServiceRegistry::holdProcess(Registrant& registrant, const sp<IBinder>& served) {
    if (mProcesses.count(registrant.pid) != 0)
        return OK;
    // Held only once its exit is watched: a name whose process could not be
    // watched would outlive it.
    if (mWatch) {
        const status_t watched =
            mWatch(served, registrant.process.get(), registrant.pid, registrant.uid);
        if (watched != OK)
            return watched;
    }
    Process& process = mProcesses[registrant.pid];
    process.descriptor = std::move(registrant.process);
    process.served = served;
    process.uid = registrant.uid;
    return OK;
}

bool ServiceRegistry::droppedIfExited(pid_t pid) {
    auto found = mProcesses.find(pid);
    if (found == mProcesses.end())
        return true;
    // With a timeout of 0 this only looks: no event means that the process still runs, and any
    // other result drops it with its names.
    pollfd exited{found->second.descriptor.get(), POLLIN, 0};
    if (poll(&exited, 1, 0) == 0)
        return false;
    dropProcess(pid);
    return true;
}

void ServiceRegistry::release(const std::u16string& name, pid_t holder) {
    auto process = mProcesses.find(holder);
    if (process == mProcesses.end())
        return;
    std::vector<std::u16string>& names = process->second.names;
    // Taken off the list so that dropProcess() does not subtract it a second time. The process
    // stays held and watched even if this was its last name.
    names.erase(std::remove(names.begin(), names.end(), name), names.end());
    const uid_t uid = process->second.uid;
    auto usage = mUsage.find(uid);
    if (usage == mUsage.end())
        return;
    --usage->second.names;
    usage->second.bytes -= bytesOf(name);
    if (usage->second.names == 0)
        mUsage.erase(usage);
}

void ServiceRegistry::dropProcess(pid_t pid) {
    auto found = mProcesses.find(pid);
    if (found == mProcesses.end())
        return;
    Process& process = found->second;
    for (const std::u16string& name : process.names) {
        auto entry = mByName.find(name);
        if (entry == mByName.end() || entry->second.holder != pid)
            continue;
        // Only a stale entry survives its holder. Another name loses its number: the second of
        // three, dropped and registered again, comes back as the fourth and is listed last.
        if (entry->second.stale) {
            entry->second.holder = 0;
            entry->second.binder = nullptr;
        } else {
            mOrder.erase(entry->second.number);
            mByName.erase(entry);
        }
    }
    auto usage = mUsage.find(process.uid);
    if (usage != mUsage.end()) {
        for (const std::u16string& name : process.names) {
            --usage->second.names;
            usage->second.bytes -= bytesOf(name);
        }
        if (usage->second.names == 0)
            mUsage.erase(usage);
    }
    // Unwatched before the erase, which destroys the Process that owns the descriptor.
    if (mUnwatch)
        mUnwatch(process.descriptor.get());
    mProcesses.erase(found);
}

}  // namespace android
