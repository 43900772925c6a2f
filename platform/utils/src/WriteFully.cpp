#include <utils/WriteFully.h>

#include <unistd.h>

#include <cerrno>

namespace android {

void writeFully(int fd, const char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

}  // namespace android
