#include <startup/StandardStreams.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

bool ensureStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number: fd itself, since those below it are open.
        const int null = open("/dev/null", O_RDWR);
        if (null < 0)
            return false;
        if (null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    return true;
}
