/*
 * Scans /proc for processes by the program they run and reads memory figures for one of them.
 * find_process narrows what find_processes gathers, which in turn asks runs about each numeric
 * entry. Nothing is kept between calls, so a process that has ended simply yields no match or an
 * unfilled ResidentSize.
 */
#include <testsupport/proc_status.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

namespace testsupport {

namespace {

// True when one argument of /proc/PID/cmdline names program: the program
// itself, or what an emulator or a wrapper runs.
bool runs(const std::string& pid, const std::string& program) {
    std::ifstream cmdline("/proc/" + pid + "/cmdline");
    const std::string tail = "/" + program;
    std::string word;
    while (std::getline(cmdline, word, '\0')) {
        // For "service", "/system/bin/service" matches and "myservice" does not, since the
        // compared tail includes the slash.
        if (word == program || (word.size() > tail.size() &&
                                word.compare(word.size() - tail.size(), tail.size(), tail) == 0))
            return true;
    }
    return false;
}

}  // namespace

std::vector<pid_t> find_processes(const std::string& program) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return found;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = strtol(entry->d_name, &end, 10);
        // Entries such as "self" leave end on a letter; the caller itself is skipped, as its own
        // arguments may name program.
        if (*end != '\0' || pid <= 0 || pid == getpid())
            continue;
        if (runs(entry->d_name, program))
            found.push_back(static_cast<pid_t>(pid));
    }
    closedir(proc);
    return found;
}

pid_t find_process(const std::string& program) {
    const std::vector<pid_t> found = find_processes(program);
    // Several matches give -1, just as none does.
    return found.size() == 1 ? found.front() : -1;
}

ResidentSize resident_size(pid_t pid) {
    ResidentSize size;
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:")
            status >> size.peak_kib;
        else if (key == "VmRSS:")
            status >> size.now_kib;
        // Drops the unit after the number, so the next key read starts a line.
        std::string rest;
        std::getline(status, rest);
    }
    return size;
}

}  // namespace testsupport
