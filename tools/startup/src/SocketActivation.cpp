/*
 * Reads the variables, removes them whatever they say, and only then decides whether descriptor 3
 * is for this process. The descriptor is owned before its kind is checked, so a refusal at that
 * point closes it.
 */
#include <startup/SocketActivation.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <utils/StatusText.h>

using android::status_t;
using android::UniqueFd;

namespace {

// The first descriptor passed, after the standard streams.
constexpr int kFirstPassed = 3;

bool isPidOfThisProcess(const char* text) {
    if (text == nullptr)
        return false;
    char* end = nullptr;
    errno = 0;
    const long value = strtol(text, &end, 10);
    // Refuses text without digits (end stays at text), trailing characters as in "12x", and
    // overflow, which shows in errno.
    return errno == 0 && end != text && *end == '\0' && value == getpid();
}

// Gives -1 on failure, which equals none of the values compared below, so a descriptor that is no
// socket is refused.
int socketOption(int fd, int option) {
    int value = -1;
    socklen_t length = sizeof value;
    if (getsockopt(fd, SOL_SOCKET, option, &value, &length) != 0)
        return -1;
    return value;
}

}  // namespace

status_t takeActivatedSocket(UniqueFd* socket, std::string* problem) {
    const bool forUs = isPidOfThisProcess(getenv("LISTEN_PID"));
    const char* count = getenv("LISTEN_FDS");
    // Copied, since count points into the environment that the next calls change.
    const std::string passed = count != nullptr ? count : "";
    unsetenv("LISTEN_PID");
    unsetenv("LISTEN_FDS");
    unsetenv("LISTEN_FDNAMES");
    if (!forUs)
        return android::NAME_NOT_FOUND;
    if (passed != "1") {
        *problem = "expected one socket from LISTEN_FDS, got '" + passed + "'";
        return android::BAD_VALUE;
    }
    // Also fails when descriptor 3 is not open, before anything owns that number.
    if (fcntl(kFirstPassed, F_SETFD, FD_CLOEXEC) != 0) {
        *problem = std::string("passed socket: ") + android::systemErrorText(-errno);
        return android::BAD_VALUE;
    }
    UniqueFd taken(kFirstPassed);
    if (socketOption(taken.get(), SO_DOMAIN) != AF_UNIX ||
        socketOption(taken.get(), SO_TYPE) != SOCK_STREAM ||
        socketOption(taken.get(), SO_ACCEPTCONN) != 1) {
        *problem = "the passed descriptor is not a listening Unix stream socket";
        return android::BAD_VALUE;
    }
    *socket = std::move(taken);
    return android::OK;
}
