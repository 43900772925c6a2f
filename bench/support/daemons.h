#pragma once

#include <string>
#include <vector>

namespace bench {

// Starts the project's daemon program with --daemon and arguments, under
// wrapper when one is given (such as {"prlimit", "--nofile=N"}); false, with
// the daemon's error on standard error, when it does not start.
bool start_daemon(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& wrapper = {});

}  // namespace bench
