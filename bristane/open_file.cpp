#include "open_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

int open_file(const char* path, int flags) {
    const int fd = open(path, flags | O_CLOEXEC);
    if (fd < 0 || fd > STDERR_FILENO)
        return fd;
    // A standard stream was closed and the file took its number: move it
    // above them, keeping the error of a failed move for the caller.
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    const int error = errno;
    close(fd);
    errno = error;
    return moved;
}
