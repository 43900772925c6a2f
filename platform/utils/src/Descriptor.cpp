/*
 * Moves a new descriptor off the numbers 0 to 2 before handing it over.
 */
#include <utils/Descriptor.h>

#include <fcntl.h>

#include <cerrno>
#include <utility>

namespace android {

status_t takeDescriptor(int fd, UniqueFd* out) {
    constexpr int kFirstFree = 3;
    if (fd < 0)
        return -errno;
    UniqueFd taken(fd);
    if (fd < kFirstFree) {
        // If this fails, taken still closes the low fd on return.
        const int moved = fcntl(fd, F_DUPFD_CLOEXEC, kFirstFree);
        if (moved < 0)
            return -errno;
        // Closes the number below 3.
        taken.reset(moved);
    }
    *out = std::move(taken);
    return OK;
}

}  // namespace android
