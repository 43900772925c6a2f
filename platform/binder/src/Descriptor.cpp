/*
 * Keeps descriptors off numbers 0 to 2 by duplicating them higher and closing the original.
 */
#include "Descriptor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace android {

int aboveStandardStreams(int fd) {
    constexpr int kFirstFree = 3;
    if (fd < 0 || fd >= kFirstFree)
        return fd;
    const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFree);
    const int error = errno;
    close(fd);
    // close may overwrite errno, which callers read when the duplication failed.
    errno = error;
    return moved;
}

}  // namespace android
