#include "transport/socket/BoundSockets.h"

#include <fcntl.h>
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
};

std::mutex gLock;
// Never destroyed: the exit handler runs after static destructors may have.
std::vector<Bound>* gBound = nullptr;

void removeAllAtExit() {
    std::lock_guard<std::mutex> lock(gLock);
    for (const Bound& bound : *gBound) {
        if (bound.owner == getpid())
            unlinkat(bound.dir.get(), bound.name.c_str(), 0);
    }
}

}  // namespace

void add(UniqueFd dir, const std::string& name, const std::string& path) {
    std::lock_guard<std::mutex> lock(gLock);
    if (gBound == nullptr) {
        gBound = new std::vector<Bound>;
        atexit(removeAllAtExit);
    }
    gBound->push_back(Bound{getpid(), std::move(dir), name, path});
}

void remove(const std::string& path) {
    std::lock_guard<std::mutex> lock(gLock);
    if (gBound == nullptr)
        return;
    for (auto bound = gBound->begin(); bound != gBound->end(); ++bound) {
        if (bound->owner == getpid() && bound->path == path) {
            unlinkat(bound->dir.get(), bound->name.c_str(), 0);
            gBound->erase(bound);
            return;
        }
    }
}

}  // namespace android::bound_sockets
