#include "boost_pulse.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "error_text.h"
#include "governor.h"
#include "governor_name.h"
#include "open_file.h"
#include "power_log.h"
#include "sysfs_paths.h"

namespace {

// The boost-pulse file of a governor, or null for one without.
const char* boost_pulse_path(const char* governor) {
    if (is_ondemand(governor))
        return kOndemandBoostPulsePath;
    if (is_interactive(governor))
        return kInteractiveBoostPulsePath;
    return nullptr;
}

// Under the exclusive lock: tries the open once the governor is known.
void open_for_governor(boost_power_module* module) {
    char name[kGovernorNameSize];
    copy_governor_name(name);
    const char* path = boost_pulse_path(name);
    // With no file to open there is no system error: the governor has no
    // such device.
    int error = ENODEV;
    if (path != nullptr) {
        module->pulse_fd = open_file(path, O_WRONLY);
        error = errno;
    }
    if (module->pulse_fd >= 0) {
        ++module->pulse_opens;
        tune_governor();
        POWER_LOGD("Opened %s boostpulse interface", name);
    } else if (!module->pulse_warned) {
        char text[kErrorTextSize];
        POWER_LOGE("Error opening %s boostpulse interface: %s\n", name, error_text(error, text));
        module->pulse_warned = 1;
    }
}

// Closes the file after a failed write, unless another thread already did
// (and perhaps opened a new one since).
void close_pulse_file(boost_power_module* module, uint32_t failed_open) {
    pthread_rwlock_wrlock(&module->lock);
    if (module->pulse_fd >= 0 && module->pulse_opens == failed_open) {
        close(module->pulse_fd);
        module->pulse_warned = 0;
        module->pulse_fd = -1;
    }
    pthread_rwlock_unlock(&module->lock);
}

}  // namespace

void open_pulse_file(boost_power_module* module) {
    pthread_rwlock_wrlock(&module->lock);
    if (module->pulse_fd < 0) {
        if (read_governor() != 0) {
            POWER_LOGE("Can't read scaling governor.");
            module->pulse_warned = 1;
        } else {
            open_for_governor(module);
        }
    }
    pthread_rwlock_unlock(&module->lock);
}

void send_boost_pulse(boost_power_module* module, int32_t value) {
    // The "%d" text, without the locale or the heap.
    char text[80];
    const size_t length =
        static_cast<size_t>(std::to_chars(text, text + sizeof text, value).ptr - text);

    // The shared lock keeps the descriptor open while it is written to;
    // only closing and opening take the lock alone.
    pthread_rwlock_rdlock(&module->lock);
    if (module->pulse_fd < 0) {
        pthread_rwlock_unlock(&module->lock);
        open_pulse_file(module);
        pthread_rwlock_rdlock(&module->lock);
    }
    const int fd = module->pulse_fd;
    const uint32_t opened = module->pulse_opens;
    ssize_t written = 0;
    int error = 0;
    if (fd >= 0) {
        written = write(fd, text, length);
        error = errno;
    }
    pthread_rwlock_unlock(&module->lock);
    if (written >= 0)
        return;

    char error_buffer[kErrorTextSize];
    POWER_LOGE("Error writing to boostpulse: %s\n", error_text(error, error_buffer));
    close_pulse_file(module, opened);
}
