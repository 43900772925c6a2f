#pragma once

#include <string>
#include <vector>

namespace testsupport {

// Starts the project's daemon program (servicemanager, servicehost) with
// --daemon and arguments, under wrapper when one is given (a command such as
// {"prlimit", "--nofile=40"} that then runs it), and returns once the daemon
// serves; fails the running test with the daemon's error when it does not.
void start_daemon(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& wrapper = {});

// Whether this kernel gives a socket's peer as a process descriptor
// (SO_PEERPIDFD, Linux 6.5).
bool kernel_gives_peer_descriptors();
// What servicemanager says once it listens: how it binds names to
// processes, with the kernel's descriptors or, without them, by id and start
// time. The message alone, without the program's name.
std::string manager_binding_message(bool peer_descriptors = kernel_gives_peer_descriptors());

}  // namespace testsupport
