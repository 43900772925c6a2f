// powerctl started with standard streams closed: the module's files must
// not take their numbers, or its log lines would land in a pulse file.
#include <gtest/gtest.h>
#include <testsupport/case_name.h>
#include <testsupport/process.h>

#include "powerctl_case.h"
#include "sim_sys.h"

namespace simsys {
namespace {

using testsupport::Stream;
using testsupport::Streams;

struct ClosedStreams {
    const char* name;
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
        testsupport::program_command("powerctl", {"init", "hint", "2", "7", "hint", "4", "5"}), "",
        GetParam().streams);

    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(SimSys::snapshot(), expected);
}

INSTANTIATE_TEST_SUITE_P(Powerctl, ClosedStreamsTest,
                         ::testing::Values(ClosedStreams{"AllThree", testsupport::kAllClosed},
                                           ClosedStreams{"StandardError", Streams{Stream::Captured,
                                                                                  Stream::Closed}}),
                         testsupport::case_name);

}  // namespace
}  // namespace simsys
