#include <utils/WriteFully.h>

#include <unistd.h>

#include <cerrno>

namespace android {

status_t writeFully(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -errno;
        // A descriptor that takes nothing of a non-empty write never will.
        if (n == 0)
            return -EIO;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return OK;
}

}  // namespace android
