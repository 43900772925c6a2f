/*
 * Keeps a process-wide list of the sockets this process has bound, and unlinks one when asked or
 * those that remain at a normal exit. add() records each socket's owner process, device and inode,
 * and removal compares them before it unlinks. One mutex guards the list, which the first add()
 * creates together with the exit handler.
 */
#include "transport/socket/BoundSockets.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <mutex>
#include <vector>

namespace android::bound_sockets {

namespace {

struct Bound {
    pid_t owner;
    UniqueFd dir;
    std::string name;
    std::string path;
    dev_t device;
    ino_t inode;
};

std::mutex gLock;
// Never destroyed: the exit handler runs after static destructors may have.
std::vector<Bound>* gBound = nullptr;

bool identify(int dir, const std::string& name, dev_t* device, ino_t* inode) {
    struct stat st;
    // The name itself is judged: with AT_SYMLINK_NOFOLLOW a symbolic link to a socket does not
    // count as one.
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISSOCK(st.st_mode))
        return false;
    *device = st.st_dev;
    *inode = st.st_ino;
    return true;
}

void removeIfOurs(const Bound& bound) {
    dev_t device;
    ino_t inode;
    // The pid differs in a forked child, which inherits both the list and the exit handler.
    if (bound.owner == getpid() && identify(bound.dir.get(), bound.name, &device, &inode) &&
        device == bound.device && inode == bound.inode) {
        unlinkat(bound.dir.get(), bound.name.c_str(), 0);
    }
}

void removeAllAtExit() {
    std::lock_guard<std::mutex> lock(gLock);
    for (const Bound& bound : *gBound)
        removeIfOurs(bound);
}

}  // namespace

void add(UniqueFd dir, const std::string& name, const std::string& path) {
    Bound bound{getpid(), std::move(dir), name, path, 0, 0};
    // Not a socket there any more: nothing is ever removed for it.
    if (!identify(bound.dir.get(), name, &bound.device, &bound.inode))
        return;
    std::lock_guard<std::mutex> lock(gLock);
    // The list is made before the handler is registered, so removeAllAtExit() never meets a null
    // pointer.
    if (gBound == nullptr) {
        gBound = new std::vector<Bound>;
        atexit(removeAllAtExit);
    }
    gBound->push_back(std::move(bound));
}

void remove(const std::string& path) {
    std::lock_guard<std::mutex> lock(gLock);
    if (gBound == nullptr)
        return;
    for (auto bound = gBound->begin(); bound != gBound->end(); ++bound) {
        if (bound->owner == getpid() && bound->path == path) {
            removeIfOurs(*bound);
            gBound->erase(bound);
            return;
        }
    }
}

}  // namespace android::bound_sockets
