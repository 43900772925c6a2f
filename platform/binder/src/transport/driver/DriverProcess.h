#pragma once

#include <linux/android/binder.h>

#include <cstddef>
#include <memory>
#include <string>

#include <utils/Errors.h>
#include <utils/UniqueFd.h>

namespace android {

// This process's use of a binder device: opened once, its protocol version
// checked, its receive buffer mapped and its thread limit set.
class DriverProcess {
public:
    // Looper threads the driver may ask this process to start, beyond the one
    // that serves from the event loop: enough for a few callers at once, few
    // enough that an idle daemon costs little.
    static constexpr uint32_t kMaxSpawnedLoopers = 4;
    // The mapped receive buffer: what transactions to this process may hold
    // at once (the driver keeps half of it for one-way ones).
    static constexpr size_t kReceiveBufferSize = 4 * 1024 * 1024;

    // Opens path and sets it up. NO_INIT with problem saying why when the
    // device answers another protocol version.
    static status_t open(const std::string& path, std::unique_ptr<DriverProcess>* process,
                         std::string* problem);

    ~DriverProcess();
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    int fd() const { return mFd.get(); }
    const std::string& path() const { return mPath; }

    // One BINDER_WRITE_READ, begun again when a signal interrupts it.
    status_t writeRead(binder_write_read* exchange) const;

    // Makes this process the device's context manager, its node serving
    // the local object cookie. ALREADY_EXISTS when another one is.
    status_t becomeContextManager(binder_uintptr_t cookie) const;

private:
    DriverProcess(UniqueFd fd, void* map, std::string path)
        : mFd(std::move(fd)), mMap(map), mPath(std::move(path)) {}

    UniqueFd mFd;
    void* mMap;
    std::string mPath;
};

}  // namespace android
