/*
 * Moves descriptors 0 to 2 up to a free number of at least 3.
 */
#include "transport/socket/Descriptor.h"

#include <fcntl.h>

namespace android {

int aboveStandardStreams(int fd) {
    constexpr int kFirstFree = 3;
    if (fd < 0 || fd >= kFirstFree)
        return fd;
    // Closes fd on return, whether or not the copy succeeded.
    const UniqueFd low(fd);
    return fcntl(low.get(), F_DUPFD_CLOEXEC, kFirstFree);
}

UniqueFd aboveStandardStreams(UniqueFd fd) {
    return UniqueFd(aboveStandardStreams(fd.release()));
}

}  // namespace android
