#include "Address.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

#include "Descriptor.h"

namespace android::address {

namespace {

// The leading NUL puts the name in the abstract namespace.
socklen_t fill(const std::string& address, sockaddr_un* out) {
    memset(out, 0, sizeof *out);
    out->sun_family = AF_UNIX;
    const size_t length =
        address.size() < sizeof out->sun_path ? address.size() : sizeof out->sun_path;
    memcpy(out->sun_path, address.data(), length);
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length);
}

}  // namespace

std::string forServiceManager() {
    return std::string("\0android.servicemanager", 23);
}

std::string forProcess(pid_t pid) {
    return std::string("\0android.binder.", 16) + std::to_string(pid);
}

int connectTo(const std::string& address) {
    const int fd = aboveStandardStreams(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (fd < 0)
        return -errno;
    sockaddr_un sa;
    const socklen_t length = fill(address, &sa);
    int result;
    do {
        result = connect(fd, reinterpret_cast<sockaddr*>(&sa), length);
    } while (result < 0 && errno == EINTR);
    if (result < 0) {
        const int error = errno;
        close(fd);
        return -error;
    }
    return fd;
}

int listenAt(const std::string& address) {
    const int fd =
        aboveStandardStreams(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd < 0)
        return -errno;
    sockaddr_un sa;
    const socklen_t length = fill(address, &sa);
    if (bind(fd, reinterpret_cast<sockaddr*>(&sa), length) < 0 || listen(fd, SOMAXCONN) < 0) {
        const int error = errno;
        close(fd);
        return error == EADDRINUSE ? ALREADY_EXISTS : -error;
    }
    return fd;
}

}  // namespace android::address
