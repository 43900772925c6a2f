#include "Address.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

#include <binder_private/TrustedUsers.h>
#include <utils/StatusText.h>

#include "Descriptor.h"
#include "RuntimePlace.h"

namespace android::address {

namespace {

using PeerCheck = std::function<bool(const ucred&)>;

bool fill(const std::string& path, sockaddr_un* out) {
    memset(out, 0, sizeof *out);
    out->sun_family = AF_UNIX;
    if (path.size() >= sizeof out->sun_path)
        return false;
    memcpy(out->sun_path, path.c_str(), path.size() + 1);
    return true;
}

// A connected socket to path, or a negative errno.
int connectPath(const std::string& path) {
    sockaddr_un sa;
    if (!fill(path, &sa))
        return -ENAMETOOLONG;
    const int fd = aboveStandardStreams(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd < 0)
        return -errno;
    int result;
    do {
        result = connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        const int error = errno;
        close(fd);
        return -error;
    }
    return fd;
}

// The first place where name answers as isTheOne wants. A peer that fails
// the check counts as nothing listening: it is never talked to.
int connectChecked(const std::string& name, const PeerCheck& isTheOne) {
    int failure = -ECONNREFUSED;
    for (const std::string& place : runtime_place::toSearch()) {
        std::string path = place;
        path.append("/").append(name);
        const int fd = connectPath(path);
        if (fd < 0) {
            if (fd != -ENOENT)
                failure = fd;
            continue;
        }
        ucred peer{};
        socklen_t length = sizeof peer;
        if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && isTheOne(peer))
            return fd;
        close(fd);
    }
    return failure;
}

int bindAndListen(const std::string& path) {
    sockaddr_un sa;
    if (!fill(path, &sa))
        return -ENAMETOOLONG;
    const int fd =
        aboveStandardStreams(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd < 0)
        return -errno;
    // Any local user may call; the place's own mode decides who reaches it.
    // Accepted sockets take SO_PASSCRED from the listener, so that no
    // message arrives without its sender's credentials, not even one sent
    // before the server turns it on for the accepted socket.
    const int on = 1;
    if (setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) < 0 ||
        bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0 ||
        chmod(path.c_str(), 0666) < 0 || listen(fd, SOMAXCONN) < 0) {
        const int error = errno;
        close(fd);
        return -error;
    }
    return fd;
}

// The sockets this process listens at, removed at its exit: a daemon that
// fails after listening leaves no socket behind. A forked child that exits
// leaves its parent's alone.
std::mutex gBoundLock;
std::vector<std::pair<pid_t, std::string>>* gBound = nullptr;

void removeBoundAtExit() {
    std::lock_guard<std::mutex> lock(gBoundLock);
    for (const auto& [owner, path] : *gBound) {
        if (owner == getpid())
            unlink(path.c_str());
    }
}

void noteBound(const std::string& path) {
    std::lock_guard<std::mutex> lock(gBoundLock);
    if (gBound == nullptr) {
        gBound = new std::vector<std::pair<pid_t, std::string>>;
        atexit(removeBoundAtExit);
    }
    gBound->emplace_back(getpid(), path);
}

}  // namespace

std::string managerName() {
    return "servicemanager";
}

std::string processName(pid_t pid) {
    return "binder." + std::to_string(pid);
}

int connectToManager() {
    const uid_t me = geteuid();
    return connectChecked(managerName(),
                          [me](const ucred& peer) { return isTrustedUser(peer.uid, me); });
}

int connectToProcess(pid_t pid) {
    return connectChecked(processName(pid), [pid](const ucred& peer) { return peer.pid == pid; });
}

int listenAt(const std::string& name, std::string* path, std::string* problem) {
    std::string place;
    if (!runtime_place::own(&place, problem))
        return NO_INIT;
    *path = place + "/" + name;
    int fd = bindAndListen(*path);
    if (fd == -EADDRINUSE) {
        // Left by a process that died, or still served: only a socket that
        // refuses connections is replaced.
        const int probe = connectPath(*path);
        if (probe >= 0) {
            close(probe);
            *problem = "already registered";
            return ALREADY_EXISTS;
        }
        if (probe == -ECONNREFUSED && unlink(path->c_str()) == 0)
            fd = bindAndListen(*path);
    }
    if (fd < 0) {
        *problem = *path + ": " + statusText(fd == -EADDRINUSE ? ALREADY_EXISTS : fd);
        return fd == -EADDRINUSE ? ALREADY_EXISTS : fd;
    }
    noteBound(*path);
    return fd;
}

void closeListener(int fd, const std::string& path) {
    close(fd);
    std::lock_guard<std::mutex> lock(gBoundLock);
    for (auto bound = gBound->begin(); bound != gBound->end(); ++bound) {
        if (bound->first == getpid() && bound->second == path) {
            unlink(path.c_str());
            gBound->erase(bound);
            return;
        }
    }
}

}  // namespace android::address
