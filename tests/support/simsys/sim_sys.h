#pragma once

// A simulated CPU-frequency tree at the real /sys paths, for processes in a
// private mount namespace: a tmpfs over /sys/devices/system/cpu holding the
// governor file and both governors' tunables and boost-pulse files, all
// empty, with faults put in by hand.

#include <map>
#include <string>
#include <vector>

namespace simsys {

constexpr const char kRoot[] = "/sys/devices/system/cpu";
constexpr const char kGovernor[] = "cpu0/cpufreq/scaling_governor";

// Every file the module may touch, relative to kRoot.
const std::vector<std::string>& known_files();

// Throws std::runtime_error naming the step that failed.
class SimSys {
public:
    SimSys();
    SimSys& governor(const std::string& bytes) { return file(kGovernor, bytes); }
    SimSys& file(const std::string& relative, const std::string& bytes);
    // A missing file.
    SimSys& remove(const std::string& relative);
    // A directory in the file's place: its open for writing, or its read, fails.
    SimSys& directory(const std::string& relative);
    // A link to /dev/full: writes fail with ENOSPC.
    SimSys& full(const std::string& relative);
    // A FIFO: an open for writing waits until something opens it to read.
    SimSys& fifo(const std::string& relative);

    static std::string path(const std::string& relative);
    // The file's bytes, or "(missing)", "(directory)", "(link)", "(fifo)".
    static std::string describe(const std::string& relative);
    // describe() of every known file.
    static std::map<std::string, std::string> snapshot();
};

// How many descriptors this process has open.
int open_descriptors();

// Records, in order, which files under cpufreq/ were written to (inotify;
// consecutive writes to one file show once).
class WriteOrder {
public:
    WriteOrder();
    ~WriteOrder();
    WriteOrder(const WriteOrder&) = delete;
    WriteOrder& operator=(const WriteOrder&) = delete;
    // The files written since the last call, as "GOVERNOR/NAME".
    std::vector<std::string> take();

private:
    int fd_;
    std::map<int, std::string> dirs_;
};

}  // namespace simsys
