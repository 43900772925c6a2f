/*
 * Opens a binder device, makes it ready for use and then passes ioctls to it. open() checks the
 * version, maps the buffer and sets the thread limit in that order, and builds the object only
 * when all of it has worked, so a DriverProcess starts with a valid descriptor and mapping.
 * writeRead() and becomeContextManager() rely on that and turn errno into a status.
 */
#include "transport/driver/DriverProcess.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include <cerrno>

#include <utils/StatusText.h>

#include <utils/Descriptor.h>

namespace android {

status_t DriverProcess::open(const std::string& path, std::unique_ptr<DriverProcess>* process,
                             std::string* problem) {
    // Kept above the standard streams, like every descriptor the platform
    // holds, so that a daemon closing 0-2 cannot close it.
    UniqueFd fd;
    if (const status_t status = takeDescriptor(::open(path.c_str(), O_RDWR | O_CLOEXEC), &fd);
        status != OK) {
        *problem = "cannot open " + path + ": " + statusText(status);
        return status;
    }
    binder_version version{};
    // Opening works on other kinds of file too, so this call also tells whether path is a binder
    // device at all.
    if (ioctl(fd.get(), BINDER_VERSION, &version) != 0) {
        // Saved before the text is built, since that may change errno.
        const status_t status = -errno;
        *problem = path + " is no binder device" + ": " + statusText(status);
        return status;
    }
    if (version.protocol_version != BINDER_CURRENT_PROTOCOL_VERSION) {
        *problem = path + " speaks binder protocol " + std::to_string(version.protocol_version) +
                   ", not " + std::to_string(BINDER_CURRENT_PROTOCOL_VERSION);
        return NO_INIT;
    }
    // Read-only: the driver fills the buffer itself and refuses a writable mapping.
    void* map =
        mmap(nullptr, kReceiveBufferSize, PROT_READ, MAP_PRIVATE | MAP_NORESERVE, fd.get(), 0);
    if (map == MAP_FAILED) {
        const status_t status = -errno;
        *problem = "cannot map the receive buffer of " + path + ": " + statusText(status);
        return status;
    }
    uint32_t loopers = kMaxSpawnedLoopers;
    if (ioctl(fd.get(), BINDER_SET_MAX_THREADS, &loopers) != 0) {
        const status_t status = -errno;
        // No DriverProcess owns the mapping yet, so it is undone by hand; fd closes itself.
        munmap(map, kReceiveBufferSize);
        *problem = "cannot set the thread limit of " + path + ": " + statusText(status);
        return status;
    }
    process->reset(new DriverProcess(std::move(fd), map, path));
    return OK;
}

DriverProcess::~DriverProcess() {
    // The descriptor closes after this, when the members are destroyed.
    munmap(mMap, kReceiveBufferSize);
}

status_t DriverProcess::writeRead(binder_write_read* exchange) const {
    for (;;) {
        if (ioctl(mFd.get(), BINDER_WRITE_READ, exchange) == 0)
            return OK;
        // The driver goes on from what it consumed before the signal.
        if (errno != EINTR)
            return -errno;
    }
}

status_t DriverProcess::becomeContextManager(binder_uintptr_t cookie) const {
    flat_binder_object object{};
    object.hdr.type = BINDER_TYPE_BINDER;
    object.binder = cookie;
    object.cookie = cookie;
    if (ioctl(mFd.get(), BINDER_SET_CONTEXT_MGR_EXT, &object) == 0)
        return OK;
    // Kernels before the extended form know only the plain one.
    if (errno == EINVAL) {
        int unused = 0;
        if (ioctl(mFd.get(), BINDER_SET_CONTEXT_MGR, &unused) == 0)
            return OK;
    }
    // errno is that of the last call made, extended or plain. DriverThread::becomeContextManager()
    // tries again on ALREADY_EXISTS alone, so EBUSY must stay apart from other errors.
    return errno == EBUSY ? ALREADY_EXISTS : -errno;
}

}  // namespace android
