#include <startup/StandardStreams.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <utils/UniqueFd.h>

bool ensureStandardStreams() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF)
            continue;
        // The lowest free number: fd itself, since those below it are open.
        android::UniqueFd null(open("/dev/null", O_RDWR));
        if (!null.valid())
            return false;
        if (null.get() == fd) {
            // It is the standard stream now.
            null.release();
        } else {
            dup2(null.get(), fd);
        }
    }
    return true;
}
