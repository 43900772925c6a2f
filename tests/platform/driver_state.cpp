/*
 * Reads the binder driver's debugfs state as text and picks out what concerns one device.
 * deviceWithState comes first, since it mounts debugfs when the state file is not there; its
 * result goes to stateOf, whose lines feed the other functions.
 */
#include "driver_state.h"

#include <sys/mount.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace driver_state {

namespace {

constexpr const char* kState = "/sys/kernel/debug/binder/state";

}  // namespace

std::string deviceWithState() {
    const char* device = getenv("TARSEL_BINDER_DEVICE");
    struct stat unused {};
    // The test's mount namespace is its own: debugfs mounted here stays here.
    if (device == nullptr || (stat(kState, &unused) != 0 &&
                              mount("debugfs", "/sys/kernel/debug", "debugfs", 0, nullptr) != 0))
        return std::string();
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept;
    // "/dev/x/b1" gives "b1".
    return std::string(device).substr(std::string(device).rfind('/') + 1);
}

std::vector<std::string> stateOf(const std::string& device) {
    std::ifstream in(kState);
    std::vector<std::string> lines;
    // Holds a process's lines back until its context line, which follows the "proc " header, has
    // shown whether they belong to device.
    std::vector<std::string> proc;
    bool ours = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("proc ", 0) == 0) {
            if (ours)
                lines.insert(lines.end(), proc.begin(), proc.end());
            proc.clear();
            ours = false;
        }
        if (line == "context " + device)
            ours = true;
        proc.push_back(line);
    }
    // No further header follows the last process, so its lines are added here.
    if (ours)
        lines.insert(lines.end(), proc.begin(), proc.end());
    return lines;
}

std::vector<std::string> references(const std::vector<std::string>& state) {
    std::vector<std::string> refs;
    for (const std::string& line : state) {
        if (line.find(" ref ") != std::string::npos || line.rfind("  ref", 0) == 0)
            refs.push_back(line);
    }
    return refs;
}

std::vector<std::vector<unsigned>> looperStates(const std::vector<std::string>& state) {
    std::vector<std::vector<unsigned>> processes;
    for (const std::string& line : state) {
        if (line.rfind("proc ", 0) == 0) {
            processes.emplace_back();
            continue;
        }
        // "  thread 123: l 12 need_return 0 tr 0"
        int thread = 0;
        unsigned flags = 0;
        // The flags are hexadecimal: "l 12" is 0x12, which has kEntered (0x02) set. Lines of
        // another form convert fewer than two fields and are passed over.
        if (!processes.empty() && sscanf(line.c_str(), " thread %d: l %x", &thread, &flags) == 2)
            processes.back().push_back(flags);
    }
    return processes;
}

std::string shown(const std::vector<std::string>& state) {
    std::ostringstream text;
    for (const std::string& line : state)
        text << line << "\n";
    return text.str();
}

}  // namespace driver_state
