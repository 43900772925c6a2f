#include "transport/socket/Address.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include <binder/ExchangeDeadline.h>
#include <binder_private/TrustedUsers.h>
#include <utils/Descriptor.h>
#include <utils/StatusText.h>
#include <utils/UniqueFd.h>

#include "transport/socket/BoundSockets.h"
#include "transport/socket/RuntimePlace.h"

namespace android::address {

namespace {

using runtime_place::Place;
using PeerCheck = std::function<bool(const ucred&)>;

// The address of name in place, reached through the place's descriptor
// (/proc/self/fd/N/NAME): the kernel goes straight to the directory the
// descriptor holds, so nothing along the place's path is looked up again,
// and the address stays short whatever that path's length. A 32-bit client
// under emulation reaches it the same way: the emulator hands descriptors
// and socket addresses to the kernel as they are.
status_t fill(const Place& place, const std::string& name, sockaddr_un* out) {
    memset(out, 0, sizeof *out);
    out->sun_family = AF_UNIX;
    const int length = snprintf(out->sun_path, sizeof out->sun_path, "/proc/self/fd/%d/%s",
                                place.dir.get(), name.c_str());
    if (length < 0 || static_cast<size_t>(length) >= sizeof out->sun_path)
        return -ENAMETOOLONG;
    return OK;
}

// Bounds each wait of a send, and of a connect, on socket to limit; zero
// lets them wait for as long as they must.
int limitSends(int socket, std::chrono::milliseconds limit) {
    const timeval wait{static_cast<time_t>(limit.count() / 1000),
                       static_cast<suseconds_t>(limit.count() % 1000 * 1000)};
    return setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
}

// A connected socket to name in place, in out; without waitForRoom,
// -EAGAIN rather than a wait when the listener's queue is full.
status_t connectIn(const Place& place, const std::string& name, UniqueFd* out,
                   bool waitForRoom = true) {
    sockaddr_un sa;
    if (const status_t status = fill(place, name, &sa); status != OK)
        return status;
    UniqueFd fd;
    const int nonBlocking = waitForRoom ? 0 : SOCK_NONBLOCK;
    if (const status_t status =
            takeDescriptor(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | nonBlocking, 0), &fd);
        status != OK) {
        return status;
    }
    // Every message sent carries this process's credentials, whatever the
    // listener was when the connection was made: a manager started by
    // socket activation turns SO_PASSCRED on only after its first client
    // has connected, and a connection takes it from the listener then.
    const int on = 1;
    if (setsockopt(fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) < 0)
        return -errno;
    // A listener that accepts nothing (a process held still) lets connects
    // wait once its queue is full: each waits exchangeDeadline() at most,
    // then fails with -ETIMEDOUT. Its sends wait as long as they must.
    if (limitSends(fd.get(), exchangeDeadline()) < 0)
        return -errno;
    int result;
    do {
        result = connect(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    } while (result < 0 && errno == EINTR);
    if (result < 0 && errno == EAGAIN)
        return waitForRoom ? -ETIMEDOUT : -EAGAIN;
    if (result < 0)
        return -errno;
    if (limitSends(fd.get(), std::chrono::milliseconds{0}) < 0)
        return -errno;
    // A connected Unix socket is connected at once: the rest blocks as usual.
    if (!waitForRoom && fcntl(fd.get(), F_SETFL, 0) != 0)
        return -errno;
    *out = std::move(fd);
    return OK;
}

// A connection to name in place, once its peer is as isTheOne wants:
// -ECONNREFUSED when it is not.
status_t connectCheckedIn(const Place& place, const std::string& name, const PeerCheck& isTheOne,
                          UniqueFd* out, bool waitForRoom = true) {
    UniqueFd fd;
    if (const status_t status = connectIn(place, name, &fd, waitForRoom); status != OK)
        return status;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || !isTheOne(peer))
        return -ECONNREFUSED;
    *out = std::move(fd);
    return OK;
}

// The first place where name answers as isTheOne wants. A peer that fails
// the check counts as nothing listening: it is never talked to.
status_t connectChecked(const std::string& name, const PeerCheck& isTheOne, UniqueFd* out,
                        bool waitForRoom = true) {
    std::vector<Place> places;
    if (const status_t status = runtime_place::toSearch(&places); status != OK)
        return status;
    status_t failure = -ECONNREFUSED;
    for (const Place& place : places) {
        const status_t status = connectCheckedIn(place, name, isTheOne, out, waitForRoom);
        if (status == OK)
            return OK;
        if (status != -ENOENT)
            failure = status;
    }
    return failure;
}

// A listening socket at name in place, in out.
status_t bindAndListen(const Place& place, const std::string& name, UniqueFd* out) {
    sockaddr_un sa;
    if (const status_t status = fill(place, name, &sa); status != OK)
        return status;
    UniqueFd fd;
    if (const status_t status =
            takeDescriptor(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0), &fd);
        status != OK) {
        return status;
    }
    // Any local user may call; the place's own mode decides who reaches it.
    // The socket file takes its mode from the socket at bind, less the
    // umask (which the daemons clear at start), so no path is changed
    // afterwards.
    // Accepted sockets take SO_PASSCRED from the listener, so that no
    // message arrives without its sender's credentials, not even one sent
    // before the server turns it on for the accepted socket.
    const int on = 1;
    if (fchmod(fd.get(), 0666) < 0 ||
        setsockopt(fd.get(), SOL_SOCKET, SO_PASSCRED, &on, sizeof on) < 0 ||
        bind(fd.get(), reinterpret_cast<sockaddr*>(&sa), sizeof sa) < 0 ||
        listen(fd.get(), kListenBacklog) < 0) {
        return -errno;
    }
    *out = std::move(fd);
    return OK;
}

// The process whose address name is ("binder.PID"), or 0 for another name.
pid_t processOf(const std::string& name) {
    static const std::string kPrefix = "binder.";
    if (name.compare(0, kPrefix.size(), kPrefix) != 0 || name.size() == kPrefix.size() ||
        name.size() > kPrefix.size() + 9) {
        return 0;
    }
    pid_t pid = 0;
    for (size_t i = kPrefix.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        pid = pid * 10 + (name[i] - '0');
    }
    return pid;
}

// Removes the process addresses in place left by processes killed before
// they could remove them: those whose process is gone and where nothing
// answers. A process not yet listening at its new address is alive, and a
// live one of another user counts as alive too (EPERM).
void clearStaleAddresses(const Place& place) {
    UniqueFd copy;
    if (takeDescriptor(openat(place.dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), &copy) !=
        OK) {
        return;
    }
    DIR* entries = fdopendir(copy.get());
    if (entries == nullptr)
        return;
    // The listing owns the descriptor now.
    copy.release();
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(entries)) {
        const pid_t pid = processOf(entry->d_name);
        if (pid <= 0 || pid == getpid() || kill(pid, 0) == 0 || errno != ESRCH)
            continue;
        UniqueFd probe;
        if (connectIn(place, entry->d_name, &probe) == -ECONNREFUSED)
            stale.emplace_back(entry->d_name);
    }
    closedir(entries);
    for (const std::string& name : stale)
        unlinkat(place.dir.get(), name.c_str(), 0);
}

}  // namespace

std::string managerName() {
    return "servicemanager";
}

std::string processName(pid_t pid) {
    return "binder." + std::to_string(pid);
}

status_t connectToManager(UniqueFd* out) {
    const uid_t me = geteuid();
    return connectChecked(
        managerName(), [me](const ucred& peer) { return isTrustedUser(peer.uid, me); }, out);
}

status_t connectToProcess(pid_t pid, UniqueFd* out, bool waitForRoom) {
    const PeerCheck isIt = [pid](const ucred& peer) { return peer.pid == pid; };
    const status_t status = connectChecked(processName(pid), isIt, out, waitForRoom);
    if (status == OK)
        return OK;
    // A process of another user listens in its own user's place, which
    // root may enter: a manager telling an admitted user's host, or root's
    // client calling it. Whatever lies there is talked to only once it
    // answers as that very process.
    Place theirs;
    if (runtime_place::ofProcess(pid, &theirs) != OK)
        return status;
    return connectCheckedIn(theirs, processName(pid), isIt, out, waitForRoom) == OK ? OK : status;
}

status_t listenAt(const std::string& name, UniqueFd* out, std::string* path, std::string* problem) {
    Place place;
    if (const status_t status = runtime_place::own(&place, problem); status != OK)
        return status;
    *path = place.path + "/" + name;
    status_t status = bindAndListen(place, name, out);
    if (status == -EADDRINUSE) {
        // Left by a process that died, or still served: only a socket that
        // refuses connections is replaced.
        UniqueFd probe;
        const status_t probed = connectIn(place, name, &probe);
        if (probed == OK) {
            *problem = "already registered";
            return ALREADY_EXISTS;
        }
        // Another process may have cleared it meanwhile (ENOENT).
        if (probed == -ECONNREFUSED &&
            (unlinkat(place.dir.get(), name.c_str(), 0) == 0 || errno == ENOENT)) {
            status = bindAndListen(place, name, out);
        }
    }
    if (status != OK) {
        if (status == -EADDRINUSE)
            status = ALREADY_EXISTS;
        *problem = *path + ": " + statusText(status);
        return status;
    }
    clearStaleAddresses(place);
    bound_sockets::add(std::move(place.dir), name, *path);
    return OK;
}

void closeListener(UniqueFd listener, const std::string& path) {
    listener.reset();
    bound_sockets::remove(path);
}

}  // namespace android::address
