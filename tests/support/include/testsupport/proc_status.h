#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// A process's figures from /proc.
namespace testsupport {

// The one process other than this one that runs program (an argument of
// /proc/PID/cmdline is it or ends in /program, so that one run under an
// emulator is found too), or -1 when there is none or more than one. Meant
// for the private PID namespace of a test, where the daemons it started are
// the only ones.
pid_t find_process(const std::string& program);
// Every process other than this one that runs program, found as
// find_process finds it.
std::vector<pid_t> find_processes(const std::string& program);

struct ResidentSize {
    size_t peak_kib = 0;  // VmHWM: the most it has ever had resident
    size_t now_kib = 0;   // VmRSS
};

// From /proc/PID/status; zero fields when it cannot be read.
ResidentSize resident_size(pid_t pid);

}  // namespace testsupport
