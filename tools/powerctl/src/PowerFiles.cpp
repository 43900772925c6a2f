#include "PowerFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>

#include <sysfs_paths.h>
#include <utils/StatusText.h>

namespace {

struct GovernorFiles {
    // The module knows a governor by this prefix of its name.
    const char* prefix;
    std::initializer_list<const char*> tunables;
    const char* boostPulse;
};

// The files the module writes for each governor it tunes.
const GovernorFiles kGovernors[] = {
    {"ondemand",
     {kUpThresholdPath, kIoIsBusyPath, kSamplingDownFactorPath},
     kOndemandBoostPulsePath},
    {"interactive",
     {kTimerRatePath, kMinSampleTimePath, kAboveHispeedDelayPath},
     kInteractiveBoostPulsePath},
};

// The file's bytes without the line ends at its end, as the module reads a
// name; a negative errno when it cannot be read.
android::status_t readValue(const char* path, std::string* value) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -errno;
    value->clear();
    char buffer[256];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0)
        value->append(buffer, static_cast<size_t>(count));
    const int error = errno;
    close(fd);
    if (count < 0)
        return -error;
    while (!value->empty() && (value->back() == '\n' || value->back() == '\r'))
        value->pop_back();
    return android::OK;
}

std::string shownValue(const char* path) {
    std::string value;
    const android::status_t status = readValue(path, &value);
    if (status == -ENOENT)
        return "(missing)";
    if (status != android::OK)
        return std::string("(cannot read: ") + android::systemErrorText(status) + ")";
    return value.empty() ? "(empty)" : value;
}

const GovernorFiles* tunedGovernor(const std::string& name) {
    for (const GovernorFiles& governor : kGovernors) {
        if (name.compare(0, strlen(governor.prefix), governor.prefix) == 0)
            return &governor;
    }
    return nullptr;
}

}  // namespace

android::status_t readPowerFiles(std::string* text, std::string* problem) {
    std::string name;
    const android::status_t status = readValue(kScalingGovernorPath, &name);
    if (status != android::OK) {
        *problem = std::string("cannot read ") + kScalingGovernorPath + ": " +
                   android::systemErrorText(status);
        return status;
    }
    const GovernorFiles* governor = tunedGovernor(name);
    *text = "governor: " + (name.empty() ? std::string("(empty)") : name);
    if (!governor) {
        *text += ", which the module does not tune\n";
        return android::OK;
    }
    *text += "\n";
    for (const char* tunable : governor->tunables)
        *text += std::string(tunable) + ": " + shownValue(tunable) + "\n";
    // A boost-pulse file is often write-only: only whether it is there.
    struct stat info;
    const bool missing = stat(governor->boostPulse, &info) != 0 && errno == ENOENT;
    *text +=
        std::string("boost pulse: ") + governor->boostPulse + (missing ? " (missing)" : "") + "\n";
    return android::OK;
}
