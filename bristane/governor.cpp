#include "governor.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "error_text.h"
#include "governor_name.h"
#include "open_file.h"
#include "power_log.h"
#include "sysfs_paths.h"

namespace {

void log_file_error(const char* what, const char* path, int error) {
    char text[kErrorTextSize];
    POWER_LOGE("Error %s %s: %s\n", what, path, error_text(error, text));
}

bool is_line_end(char c) {
    return c == '\n' || c == '\r';
}

}  // namespace

int read_governor() {
    int fd = open_file(kScalingGovernorPath, O_RDONLY);
    if (fd < 0) {
        log_file_error("opening", kScalingGovernorPath, errno);
        return -1;
    }
    // Read into a buffer of our own and store it whole, so that no other
    // thread sees a name half read.
    char name[kGovernorNameSize];
    ssize_t count = read(fd, name, kGovernorNameSize - 1);
    if (count < 0) {
        log_file_error("reading from", kScalingGovernorPath, errno);
        close(fd);
        return -1;
    }
    name[count] = '\0';
    close(fd);
    size_t length = strlen(name);
    while (length > 0 && is_line_end(name[length - 1]))
        name[--length] = '\0';
    // Bytes past the terminator are zero too, as in a buffer cleared at load.
    memset(name + length, 0, kGovernorNameSize - length);
    store_governor_name(name);
    return 0;
}

void write_tunable(const char* path, const char* value) {
    int fd = open_file(path, O_WRONLY);
    if (fd < 0) {
        log_file_error("opening", path, errno);
        return;
    }
    if (write(fd, value, strlen(value)) < 0)
        log_file_error("writing to", path, errno);
    close(fd);
}

void tune_governor() {
    // One copy of the name decides the whole set.
    char name[kGovernorNameSize];
    copy_governor_name(name);
    if (is_interactive(name))
        write_tunable(kTimerRatePath, "30000");
    if (is_ondemand(name)) {
        write_tunable(kUpThresholdPath, "95");
        write_tunable(kIoIsBusyPath, "1");
        write_tunable(kSamplingDownFactorPath, "4");
    } else if (is_interactive(name)) {
        write_tunable(kMinSampleTimePath, "90000");
        write_tunable(kAboveHispeedDelayPath, "30000");
    }
}

void tune_interactivity(bool on) {
    char name[kGovernorNameSize];
    copy_governor_name(name);
    if (is_interactive(name))
        write_tunable(kTimerRatePath, on ? "30000" : "150000");
}
