#include <testsupport/daemons.h>

#include <gtest/gtest.h>

#include <testsupport/process.h>

namespace testsupport {

void start_daemon(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& wrapper) {
    std::vector<std::string> command = wrapper;
    std::vector<std::string> all = {"--daemon"};
    all.insert(all.end(), arguments.begin(), arguments.end());
    for (const std::string& word : program_command(program, all))
        command.push_back(word);
    // A daemon started with --daemon returns once it is ready to serve.
    const RunResult run = run_command(command);
    EXPECT_EQ(run.status, 0) << program << ": " << run.err;
}

}  // namespace testsupport
