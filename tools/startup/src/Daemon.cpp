#include <startup/Daemon.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <utility>

#include <startup/Program.h>
#include <startup/Report.h>
#include <utils/UniqueFd.h>
#include <utils/WriteFully.h>

using android::UniqueFd;
using android::writeFully;

namespace {

// The write end of the readiness pipe in a background child.
UniqueFd gReadiness;
constexpr char kReady = 'R';

[[noreturn]] void waitForChild(int readEnd) {
    std::string said;
    char buffer[512];
    for (;;) {
        ssize_t n = read(readEnd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        said.append(buffer, static_cast<size_t>(n));
    }
    if (!said.empty() && said[0] == kReady)
        _exit(0);
    // The child's line is made for this standard error, which it shares.
    if (said.empty())
        report(Priority::Error, "stopped before it was ready");
    else
        writeFully(STDERR_FILENO, said.data(), said.size());
    _exit(1);
}

void redirectToNull() {
    const UniqueFd null(open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!null.valid())
        failCall("open /dev/null", -errno);
    for (int fd = 0; fd <= 2; ++fd) {
        if (dup2(null.get(), fd) < 0)
            failCall("dup2", -errno);
    }
}

}  // namespace

void Daemon::start(bool background) {
    // Every file a server makes is given its mode: an inherited umask
    // (systemd's 022, say) would take other users' write permission off
    // root's sockets, and with it their means to connect.
    umask(0);
    if (!background)
        return;
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0)
        failCall("pipe", -errno);
    UniqueFd readEnd(ends[0]);
    UniqueFd writeEnd(ends[1]);
    pid_t child = fork();
    if (child < 0)
        failCall("fork", -errno);
    if (child > 0) {
        writeEnd.reset();
        waitForChild(readEnd.get());
    }
    readEnd.reset();
    setsid();
    sendFailuresTo(writeEnd.get());
    gReadiness = std::move(writeEnd);
}

void Daemon::ready() {
    if (!gReadiness.valid())
        return;
    redirectToNull();
    writeFully(gReadiness.get(), &kReady, 1);
    gReadiness.reset();
    sendFailuresTo(-1);
}
