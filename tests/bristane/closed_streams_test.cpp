// The module's host started with standard streams closed: the module's files
// must not take their numbers, or its log lines would land in a pulse file.
// powerctl guards its streams as a launcher would; the bare host leaves that
// to the module. A child the host starts inherits none of the module's files.
#include <gtest/gtest.h>
#include <testsupport/case_name.h>
#include <testsupport/process.h>

#include "power_harness.h"
#include "powerctl_case.h"
#include "sim_sys.h"

namespace simsys {
namespace {

using testsupport::Stream;
using testsupport::Streams;

// Loads the module through the loader and makes the calls, streams as given.
constexpr const char kModuleHost[] = "bristane_module_host";

struct ClosedStreams {
    const char* name;
    const char* program;
    Streams streams;
};

using testsupport::row_printing::operator<<;

class ClosedStreamsTest : public ::testing::TestWithParam<ClosedStreams> {};

TEST_P(ClosedStreamsTest, FilesHoldOnlyTheirOwnBytes) {
    // A missing tunable makes the module log between its writes.
    SimSys sim;
    sim.governor("interactive\n").remove(kMinSampleTime);
    std::map<std::string, std::string> expected = SimSys::snapshot();
    expected[kTimerRate] = "30000";
    expected[kAboveHispeedDelay] = "30000";
    // The pulses follow each other in the file that stays open.
    expected[kInteractivePulse] = "75";

    testsupport::RunResult run = testsupport::run_command(
        testsupport::program_command(GetParam().program,
                                     {"init", "hint", "2", "7", "hint", "4", "5"}),
        "", GetParam().streams);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SimSys::snapshot(), expected);
    // Where standard error is open, the log went there, whole.
    if (GetParam().streams.err == Stream::Captured) {
        const std::string missing = error_line("Error opening " + SimSys::path(kMinSampleTime) +
                                               ": No such file or directory");
        EXPECT_EQ(run.err, missing + "\n" + missing + "\n" +
                               debug_line("Opened interactive boostpulse interface") + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Powerctl, ClosedStreamsTest,
    ::testing::Values(ClosedStreams{"AllThree", "powerctl", testsupport::kAllClosed},
                      ClosedStreams{"StandardError", "powerctl",
                                    Streams{Stream::Captured, Stream::Closed}}),
    testsupport::case_name);

INSTANTIATE_TEST_SUITE_P(
    ModuleHost, ClosedStreamsTest,
    ::testing::Values(ClosedStreams{"AllThree", kModuleHost, testsupport::kAllClosed},
                      ClosedStreams{"StandardError", kModuleHost,
                                    Streams{Stream::Captured, Stream::Closed}},
                      ClosedStreams{"InputAndOutput", kModuleHost,
                                    Streams{Stream::Closed, Stream::Captured, true}}),
    testsupport::case_name);

TEST(ModuleDescriptors, ChildStartedAfterAHintInheritsNone) {
    SimSys sim;
    sim.governor("interactive\n");

    // The pulse file stays open after the hint; the child lists what it holds.
    testsupport::RunResult run = testsupport::run_command(testsupport::program_command(
        kModuleHost, {"init", "hint", "2", "7", "exec", "ls", "-l", "/proc/self/fd/"}));

    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SimSys::describe(kInteractivePulse), "7");
    // The child's own standard streams are there: the listing is real.
    EXPECT_NE(run.out.find(" 1 -> "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find(kRoot), std::string::npos) << run.out;
}

}  // namespace
}  // namespace simsys
