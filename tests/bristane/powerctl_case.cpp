/*
 * Checks one table row against a full snapshot of the tree, taken after arranging and overlaid
 * with the row's changes, so a file the row does not list must come out untouched.
 */
#include <gtest/gtest.h>

#include "powerctl_case.h"

#include "power_harness.h"

namespace simsys {

std::function<void(SimSys&)> governor(const std::string& bytes) {
    // Captures the bytes by copy, since the returned function outlives the argument.
    return [bytes](SimSys& sim) { sim.governor(bytes); };
}

void run_powerctl_case(const PowerctlCase& test) {
    SimSys sim;
    test.arrange(sim);
    std::map<std::string, std::string> expected = SimSys::snapshot();
    for (const auto& [file, bytes] : test.changed)
        expected[file] = bytes;
    WriteOrder order;

    PowerctlRun run = run_powerctl(test.calls);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.log, test.log);
    EXPECT_EQ(SimSys::snapshot(), expected);
    EXPECT_EQ(order.take(), test.order);
}

}  // namespace simsys
