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
        const UniqueFd low(std::move(taken));
        taken.reset(fcntl(low.get(), F_DUPFD_CLOEXEC, kFirstFree));
        if (!taken.valid())
            return -errno;
    }
    *out = std::move(taken);
    return OK;
}

}  // namespace android
