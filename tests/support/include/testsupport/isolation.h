#pragma once

#include <string>

namespace testsupport {

// Makes sure the process runs in private network, mount and PID namespaces,
// re-running itself under unshare(1) when it does not yet. Daemons started
// by a test then cannot meet those of another test, and die with it; /run is
// a tmpfs of its own, so root's system place for sockets is too; TMPDIR
// names a private temporary directory (see temp_dir()).
// Returns only inside the namespace; exits with a message when isolation is
// impossible.
void enter_private_namespace(int argc, char** argv);

// The test's own temporary directory: TMPDIR, or /tmp outside isolation.
std::string temp_dir();

// True when this process runs in the namespace enter_private_namespace made.
bool is_isolated();

}  // namespace testsupport
