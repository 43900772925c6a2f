// The module's host started with standard streams closed: the module's files
// must not take their numbers, or its log lines would land in a pulse file.
// powerctl guards its streams as a launcher would; the bare host leaves that
// to the module, which gives a closed stream /dev/null before its first open
// and, where there is none, moves its files above the standard numbers. A
// child the host starts inherits none of the module's files.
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
    // The host runs where /dev holds nothing: the module cannot give a closed
    // stream /dev/null, and moves its files off the standard numbers instead.
    bool without_dev_null = false;
};

// The command that runs program, in a mount namespace of its own with an
// empty /dev when asked.
std::vector<std::string> host_command(const ClosedStreams& row,
                                      const std::vector<std::string>& calls) {
    std::vector<std::string> command = testsupport::program_command(row.program, calls);
    if (row.without_dev_null) {
        command.insert(command.begin(), {"unshare", "--mount", "--", "sh", "-c",
                                         "mount -t tmpfs none /dev && exec \"$0\" \"$@\""});
    }
    return command;
}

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
        host_command(GetParam(), {"init", "hint", "2", "7", "hint", "4", "5"}), "",
        GetParam().streams);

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
                                    Streams{Stream::Closed, Stream::Captured, true}},
                      ClosedStreams{"StandardErrorWithoutDevNull", kModuleHost,
                                    Streams{Stream::Captured, Stream::Closed}, true}),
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

// Loading the module leaves a closed stream closed; its first open gives the
// stream /dev/null, which the host and its children keep.
TEST(ModuleDescriptors, ClosedStreamIsDevNullFromTheFirstOpen) {
    SimSys sim;
    sim.governor("interactive\n");
    const Streams closed_error{Stream::Captured, Stream::Closed};

    testsupport::RunResult loaded = testsupport::run_command(
        testsupport::program_command(kModuleHost, {"exec", "readlink", "/proc/self/fd/2"}), "",
        closed_error);
    testsupport::RunResult opened = testsupport::run_command(
        testsupport::program_command(kModuleHost, {"init", "exec", "readlink", "/proc/self/fd/2"}),
        "", closed_error);

    EXPECT_NE(loaded.status, 0) << loaded.out;
    EXPECT_EQ(loaded.out, "");
    EXPECT_EQ(opened.status, 0);
    EXPECT_EQ(opened.out, "/dev/null\n");
}

}  // namespace
}  // namespace simsys
