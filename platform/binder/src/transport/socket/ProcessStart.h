#pragma once

#include <sys/types.h>

#include <cstdint>

#include <utils/Errors.h>
#include <utils/UniqueFd.h>

// Telling a process from one that took its id after it, on kernels that
// give no process descriptor of a socket's peer (SO_PEERPIDFD came in Linux
// 6.5): a process is its id and its start, the clock tick since boot at
// which it started (/proc/PID/stat), which the next holder of the id cannot
// share unless it started within the same tick.
namespace android::process_start {

// Whether this kernel gives a connection's peer as a process descriptor
// (SO_PEERPIDFD). Asked of the kernel once.
bool kernelGivesPeerDescriptors();

// The start of process pid, or 0 when it cannot be read: the process is
// gone, or /proc hides it from this one (hidepid, as systemd's
// ProtectProc=invisible mounts it).
uint64_t startOf(pid_t pid);

// A process descriptor, in out, of the process that has the id pid and
// started at start. -ESRCH when the process with that id now is another
// one, or none; -EACCES when /proc hides it.
status_t openSame(pid_t pid, uint64_t start, UniqueFd* out);

}  // namespace android::process_start
