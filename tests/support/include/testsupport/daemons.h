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

}  // namespace testsupport
