#include <testsupport/daemons.h>

#include <gtest/gtest.h>

namespace testsupport {

void start_daemon(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& wrapper) {
    const RunResult run = launch_daemon(program, arguments, wrapper);
    EXPECT_EQ(run.status, 0) << program << ": " << run.err;
}

}  // namespace testsupport
