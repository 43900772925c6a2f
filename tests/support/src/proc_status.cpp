#include <testsupport/proc_status.h>

#include <dirent.h>

#include <cstdlib>
#include <fstream>

namespace testsupport {

pid_t find_process(const std::string& name) {
    DIR* proc = opendir("/proc");
    if (proc == nullptr)
        return -1;
    pid_t found = -1;
    int matches = 0;
    while (dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = strtol(entry->d_name, &end, 10);
        if (*end != '\0' || pid <= 0)
            continue;
        std::ifstream comm(std::string("/proc/") + entry->d_name + "/comm");
        std::string command;
        if (std::getline(comm, command) && command == name) {
            found = static_cast<pid_t>(pid);
            ++matches;
        }
    }
    closedir(proc);
    return matches == 1 ? found : -1;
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
        std::string rest;
        std::getline(status, rest);
    }
    return size;
}

}  // namespace testsupport
