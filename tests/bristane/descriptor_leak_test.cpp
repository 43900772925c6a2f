// A long life of hints: a million of them, with every hundred-and-first
// pulse write failing (a file-size limit of 100 bytes on one-byte pulses, so
// each reopen starts from the top), leave the process's descriptors where
// they started, the open pulse file aside.
#include <gtest/gtest.h>
#include <hardware/power.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "power_harness.h"
#include "sim_sys.h"

namespace simsys {
namespace {

constexpr int kHints = 1000000;
constexpr rlim_t kPulseFileLimit = 100;

TEST(DescriptorLeak, MillionHintsWithFailingWritesLeaveDescriptorsAsTheyWere) {
    SimSys sys;
    sys.governor("interactive\n");
    // The log is captured through a pipe, which the file-size limit below
    // does not reach.
    LoadedModule power;
    const int before = open_descriptors();
    // Writes past the limit fail with EFBIG instead of raising SIGXFSZ.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{kPulseFileLimit, kPulseFileLimit};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    for (int i = 0; i < kHints; ++i)
        power.hint(POWER_HINT_INTERACTION);
    const int after = open_descriptors();
    const std::vector<std::string> log = power.take_log();
    const auto failures = std::count(log.begin(), log.end(),
                                     error_line("Error writing to boostpulse: File too large"));

    EXPECT_EQ(static_cast<size_t>(failures), static_cast<size_t>(kHints / (kPulseFileLimit + 1)));
    // Only the pulse file, which stays open for the next hint.
    EXPECT_EQ(after, before + 1);
}

}  // namespace
}  // namespace simsys
