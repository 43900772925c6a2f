#include <startup/Daemon.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include <startup/Program.h>
#include <startup/Report.h>
#include <utils/WriteFully.h>

using android::writeFully;

namespace {

// The write end of the readiness pipe in a background child, -1 otherwise.
int gReadiness = -1;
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
    if (said.empty())
        said = std::string(programName()) + ": stopped before it was ready\n";
    writeFully(STDERR_FILENO, said.data(), said.size());
    _exit(1);
}

void redirectToNull() {
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null < 0)
        failCall("open /dev/null");
    for (int fd = 0; fd <= 2; ++fd) {
        if (dup2(null, fd) < 0)
            failCall("dup2");
    }
    close(null);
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
        failCall("pipe");
    pid_t child = fork();
    if (child < 0)
        failCall("fork");
    if (child > 0) {
        close(ends[1]);
        waitForChild(ends[0]);
    }
    close(ends[0]);
    setsid();
    sendFailuresTo(ends[1]);
    gReadiness = ends[1];
}

void Daemon::ready() {
    if (gReadiness < 0)
        return;
    redirectToNull();
    writeFully(gReadiness, &kReady, 1);
    close(gReadiness);
    gReadiness = -1;
    sendFailuresTo(-1);
}
