#include "transport/socket/ProcessStart.h"

#include <utils/Descriptor.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace android::process_start {

namespace {

// SO_PEERPIDFD (Linux 6.5): the C library's headers may predate it.
constexpr int kPeerProcessDescriptor = 77;
// starttime's place among the fields of /proc/PID/stat that follow the
// command's name in parentheses (state is the first).
constexpr int kStartField = 20;

bool askKernel() {
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return true;
    const UniqueFd one(ends[0]);
    const UniqueFd other(ends[1]);
    int descriptor = -1;
    socklen_t length = sizeof descriptor;
    if (getsockopt(one.get(), SOL_SOCKET, kPeerProcessDescriptor, &descriptor, &length) == 0) {
        close(descriptor);
        return true;
    }
    // Only the option unknown to the kernel says so; any other failure is
    // of the moment.
    return errno != ENOPROTOOPT;
}

bool exited(int process) {
    pollfd watched{process, POLLIN, 0};
    return poll(&watched, 1, 0) != 0;
}

}  // namespace

bool kernelGivesPeerDescriptors() {
    static const bool gives = askKernel();
    return gives;
}

uint64_t startOf(pid_t pid) {
    char path[32];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    UniqueFd stat;
    if (takeDescriptor(open(path, O_RDONLY | O_CLOEXEC), &stat) != OK)
        return 0;
    // The name may hold spaces and parentheses; the fields follow its last
    // ')', and the start comes well within this.
    char text[1024];
    ssize_t n;
    do {
        n = read(stat.get(), text, sizeof text - 1);
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    const char* field = strrchr(text, ')');
    for (int i = 0; field != nullptr && i < kStartField; ++i)
        field = strchr(field + 1, ' ');
    if (field == nullptr)
        return 0;
    char* end = nullptr;
    const unsigned long long start = strtoull(field + 1, &end, 10);
    return end != field + 1 && *end == ' ' ? start : 0;
}

status_t openSame(pid_t pid, uint64_t start, UniqueFd* out) {
    UniqueFd process;
    if (takeDescriptor(static_cast<int>(syscall(SYS_pidfd_open, pid, 0)), &process) != OK)
        return -ESRCH;
    // The descriptor names whoever has the id now. Read after it was taken,
    // and with that process still alive after the read, the start is that
    // process's own: the same start, the same process.
    const uint64_t now = startOf(pid);
    if (exited(process.get()))
        return -ESRCH;
    if (now == 0)
        return -EACCES;
    if (now != start)
        return -ESRCH;
    *out = std::move(process);
    return OK;
}

}  // namespace android::process_start
