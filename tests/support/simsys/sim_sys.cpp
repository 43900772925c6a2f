#include "sim_sys.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace simsys {

namespace {

// Directories under cpufreq/ that WriteOrder watches. The governor file lies under cpu0/, so
// writes to it are not recorded.
const char* const kGovernorDirs[] = {"interactive", "ondemand"};

[[noreturn]] void fail(const std::string& step) {
    throw std::runtime_error("simulated /sys: " + step + ": " + strerror(errno));
}

void check(int result, const std::string& step) {
    if (result != 0)
        fail(step);
}

// Uses lstat so that a link is removed itself, whatever it points to. A path that cannot be
// examined counts as already gone. A directory has to be empty, or rmdir fails and this throws.
void remove_any(const std::string& path) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0)
        return;
    int result = S_ISDIR(info.st_mode) ? rmdir(path.c_str()) : unlink(path.c_str());
    check(result, "remove " + path);
}

}  // namespace

// The constructor creates each of these and snapshot() describes each. An entry in a new directory
// also needs that directory in the constructor's list, because file() makes no parents.
const std::vector<std::string>& known_files() {
    static const std::vector<std::string> files = {
        kGovernor,
        "cpufreq/interactive/timer_rate",
        "cpufreq/interactive/min_sample_time",
        "cpufreq/interactive/above_hispeed_delay",
        "cpufreq/interactive/boostpulse",
        "cpufreq/ondemand/up_threshold",
        "cpufreq/ondemand/io_is_busy",
        "cpufreq/ondemand/sampling_down_factor",
        "cpufreq/ondemand/boostpulse",
    };
    return files;
}

SimSys::SimSys() {
    check(mount("tmpfs", kRoot, "tmpfs", 0, "size=1m,mode=755"), std::string("mount ") + kRoot);
    // Parents stand before their children, since mkdir makes one level at a time.
    for (const char* dir :
         {"cpu0", "cpu0/cpufreq", "cpufreq", "cpufreq/interactive", "cpufreq/ondemand"}) {
        check(mkdir(path(dir).c_str(), 0755), "mkdir " + path(dir));
    }
    for (const std::string& relative : known_files())
        file(relative, "");
}

std::string SimSys::path(const std::string& relative) {
    return std::string(kRoot) + "/" + relative;
}

// Makes a new file instead of writing through the old entry, which may be a link to /dev/full.
// Bytes written here raise inotify events too, so a WriteOrder that already exists reports them
// unless take() is called to drop them.
SimSys& SimSys::file(const std::string& relative, const std::string& bytes) {
    const std::string where = path(relative);
    remove_any(where);
    int fd = open(where.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("create " + where);
    ssize_t written = write(fd, bytes.data(), bytes.size());
    close(fd);
    if (written != static_cast<ssize_t>(bytes.size()))
        fail("write " + where);
    return *this;
}

SimSys& SimSys::remove(const std::string& relative) {
    remove_any(path(relative));
    return *this;
}

SimSys& SimSys::directory(const std::string& relative) {
    remove_any(path(relative));
    check(mkdir(path(relative).c_str(), 0755), "mkdir " + path(relative));
    return *this;
}

SimSys& SimSys::full(const std::string& relative) {
    remove_any(path(relative));
    check(symlink("/dev/full", path(relative).c_str()), "symlink " + path(relative));
    return *this;
}

SimSys& SimSys::fifo(const std::string& relative) {
    remove_any(path(relative));
    check(mkfifo(path(relative).c_str(), 0644), "mkfifo " + path(relative));
    return *this;
}

std::string SimSys::describe(const std::string& relative) {
    const std::string where = path(relative);
    struct stat info;
    if (lstat(where.c_str(), &info) != 0)
        return "(missing)";
    if (S_ISDIR(info.st_mode))
        return "(directory)";
    if (S_ISLNK(info.st_mode))
        return "(link)";
    // Its reader, if any, has the bytes; an open here would wait for a writer.
    if (S_ISFIFO(info.st_mode))
        return "(fifo)";
    std::string bytes;
    int fd = open(where.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail("open " + where);
    char buffer[4096];
    ssize_t count;
    while ((count = read(fd, buffer, sizeof buffer)) > 0) {
        bytes.append(buffer, static_cast<size_t>(count));
    }
    close(fd);
    return bytes;
}

std::map<std::string, std::string> SimSys::snapshot() {
    std::map<std::string, std::string> files;
    for (const std::string& relative : known_files())
        files[relative] = describe(relative);
    return files;
}

// Non-blocking, so that take() stops when the queue is empty instead of waiting for the next
// write.
WriteOrder::WriteOrder() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0)
        fail("inotify_init1");
    for (const char* dir : kGovernorDirs) {
        const std::string where = SimSys::path(std::string("cpufreq/") + dir);
        int wd = inotify_add_watch(fd_, where.c_str(), IN_MODIFY);
        if (wd < 0)
            fail("inotify_add_watch " + where);
        // Events carry only the watch number, so this map is what gives take() the directory name.
        dirs_[wd] = dir;
    }
}

WriteOrder::~WriteOrder() {
    close(fd_);
}

// Drains the queue. The kernel hands over whole events only, so the walk through the buffer ends
// exactly at count. A write to boostpulse in the interactive directory comes out as
// "interactive/boostpulse".
std::vector<std::string> WriteOrder::take() {
    std::vector<std::string> written;
    alignas(inotify_event) char buffer[8192];
    ssize_t count;
    while ((count = read(fd_, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + count;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // An event about the directory itself has no name, and a queue overflow notice has
            // watch -1, which is not in the map.
            if (event->len > 0 && dirs_.count(event->wd) != 0) {
                written.push_back(dirs_[event->wd] + "/" + event->name);
            }
            // len covers the name with its padding, so this lands on the next event's header.
            at += sizeof(inotify_event) + event->len;
        }
    }
    return written;
}

int open_descriptors() {
    int count = 0;
    DIR* dir = opendir("/proc/self/fd");
    // Skips "." and "..". With descriptors 0, 1 and 2 open the loop counts four, opendir's
    // included, and the result is 3.
    while (dirent* entry = readdir(dir))
        count += entry->d_name[0] != '.';
    closedir(dir);
    // Less the one opendir holds.
    return count - 1;
}

}  // namespace simsys
