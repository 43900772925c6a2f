#pragma once

// Every file the module opens: close-on-exec, so that no child of the host
// process inherits it, and never on a standard stream's number, not even for
// an instant, so that nothing written to standard output or error (the log,
// for one) lands in a kernel control file when the host runs with those
// closed.

// open(path, flags) on a descriptor of 3 or above, close-on-exec; -1 with
// errno set on failure.
int open_file(const char* path, int flags);

// Held around each of the module's log lines (power_log.h), so that no line
// is written while a file of the module is still on a standard number. The
// module holds it for short steps only, never across an open: no entry
// waits behind another's open.
void lock_standard_numbers();
void unlock_standard_numbers();
