// Governor detection and tuning, on the real module in a simulated /sys.

#include <gtest/gtest.h>

#include <functional>

#include "power_harness.h"
#include "powerctl_case.h"
#include "sim_sys.h"

namespace simsys {
namespace {

// Ends in a slash, so a tunable's relative name can be appended to give the full path that the
// module's error lines carry.
const std::string kCpufreq = std::string(kRoot) + "/cpufreq/";

// Paths here are relative to the cpufreq directory. The table below copies this list and kCpufreq
// while it is being initialised, so both must stay defined above it.
const std::vector<std::string> kInteractiveOrder = {
    "interactive/timer_rate", "interactive/min_sample_time", "interactive/above_hispeed_delay"};

// Each row gives a name, the setup of the simulated tree, the host's commands, the expected file
// contents, the expected log lines and the order of writes. A tunable that cannot be opened or
// written is logged and missing from the order, while the ones after it are still written. A file
// written twice is listed twice: in NotInteractive, init puts 30000 in timer_rate and "interactive
// 0" then replaces it with 150000, so only the last value shows in the contents.
const PowerctlCase kCases[] = {
    {"InteractiveWithNewline",
     governor("interactive\n"),
     {"init"},
     kInteractiveTuned,
     {},
     kInteractiveOrder},
    {"OndemandWithCarriageReturn",
     governor("ondemand\r\n"),
     {"init"},
     {{kUpThreshold, "95"}, {kIoIsBusy, "1"}, {kSamplingDownFactor, "4"}},
     {},
     {"ondemand/up_threshold", "ondemand/io_is_busy", "ondemand/sampling_down_factor"}},
    {"LongNameCutTo19Bytes",
     [](SimSys& sim) {
         // The first 19 bytes of this name are "interactive-and-the": 11 for "interactive" and 8
         // for "-and-the". The cut name still gets the interactive tuning. With boostpulse
         // removed, the hint fails to open it, and the error line shows the name as the module
         // kept it.
         sim.governor("interactive-and-then-some\n").remove("cpufreq/interactive/boostpulse");
     },
     {"init", "hint", "2"},
     kInteractiveTuned,
     {error_line(
         "Error opening interactive-and-the boostpulse interface: No such file or directory")},
     kInteractiveOrder},
    {"EmptyGovernorFile", governor(""), {"init", "interactive", "0"}, {}, {}, {}},
    {"UnknownGovernor",
     governor("performance\n"),
     {"init", "interactive", "0", "interactive", "1"},
     {},
     {},
     {}},
    {"MissingGovernorFile",
     [](SimSys& sim) { sim.remove(kGovernor); },
     {"init", "interactive", "1"},
     {{kGovernor, "(missing)"}},
     {error_line("Error opening " + kGovernorPath + ": No such file or directory")},
     {}},
    {"UnreadableGovernorFile",
     [](SimSys& sim) { sim.directory(kGovernor); },
     {"init"},
     {{kGovernor, "(directory)"}},
     {error_line("Error reading from " + kGovernorPath + ": Is a directory")},
     {}},
    {"MissingTunable",
     [](SimSys& sim) { sim.governor("interactive").remove(kMinSampleTime); },
     {"init"},
     {{kTimerRate, "30000"}, {kMinSampleTime, "(missing)"}, {kAboveHispeedDelay, "30000"}},
     {error_line("Error opening " + kCpufreq +
                 "interactive/min_sample_time: No such file or "
                 "directory")},
     {"interactive/timer_rate", "interactive/above_hispeed_delay"}},
    {"TunableInADirectorysPlace",
     [](SimSys& sim) { sim.governor("ondemand").directory(kUpThreshold); },
     {"init"},
     {{kUpThreshold, "(directory)"}, {kIoIsBusy, "1"}, {kSamplingDownFactor, "4"}},
     {error_line("Error opening " + kCpufreq + "ondemand/up_threshold: Is a directory")},
     {"ondemand/io_is_busy", "ondemand/sampling_down_factor"}},
    {"FailedTunableWrite",
     [](SimSys& sim) { sim.governor("interactive").full(kMinSampleTime); },
     {"init"},
     {{kTimerRate, "30000"}, {kMinSampleTime, "(link)"}, {kAboveHispeedDelay, "30000"}},
     {error_line("Error writing to " + kCpufreq +
                 "interactive/min_sample_time: No space left on device")},
     {"interactive/timer_rate", "interactive/above_hispeed_delay"}},
    {"NotInteractive",
     governor("interactive\n"),
     {"init", "interactive", "0"},
     {{kTimerRate, "150000"}, {kMinSampleTime, "90000"}, {kAboveHispeedDelay, "30000"}},
     {},
     {"interactive/timer_rate", "interactive/min_sample_time", "interactive/above_hispeed_delay",
      "interactive/timer_rate"}},
    {"InteractiveAgain",
     governor("interactive\n"),
     {"init", "interactive", "1"},
     kInteractiveTuned,
     {},
     {"interactive/timer_rate", "interactive/min_sample_time", "interactive/above_hispeed_delay",
      "interactive/timer_rate"}},
    {"InteractiveBeforeAnyRead", governor("interactive\n"), {"interactive", "0"}, {}, {}, {}},
    {"OndemandIgnoresInteractive",
     governor("ondemand"),
     {"init", "interactive", "0"},
     {{kUpThreshold, "95"}, {kIoIsBusy, "1"}, {kSamplingDownFactor, "4"}},
     {},
     {"ondemand/up_threshold", "ondemand/io_is_busy", "ondemand/sampling_down_factor"}},
};

class TuningTest : public ::testing::TestWithParam<PowerctlCase> {};

TEST_P(TuningTest, WritesTheTuningSetInOrder) {
    run_powerctl_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Governors, TuningTest, ::testing::ValuesIn(kCases), case_name);

// The name read last rules until the governor is read again.
TEST(GovernorChange, SetInteractiveKeepsTheOldNameUntilInit) {
    // Declared before the module, so the module is destroyed first and the simulated tree outlives
    // it.
    SimSys sim;
    sim.governor("interactive\n");
    LoadedModule power;
    power.init();
    // Switches the governor file without telling the module, and empties timer_rate so that a
    // value found there later can only come from the call below.
    sim.governor("ondemand\n").file(kTimerRate, "");

    // The module still holds "interactive" from its init, so it writes that governor's timer_rate.
    // The ondemand tunable stays empty because nothing has read the new name yet.
    power.interactive(0);
    EXPECT_EQ(SimSys::describe(kTimerRate), "150000");
    EXPECT_EQ(SimSys::describe(kUpThreshold), "");

    // Emptied again: the 150000 just written would otherwise hide whether the next calls touch the
    // file.
    sim.file(kTimerRate, "");
    power.init();
    // Under ondemand this call writes nothing, so timer_rate stays empty. The 95 in up_threshold
    // comes from the init before it.
    power.interactive(0);
    EXPECT_EQ(SimSys::describe(kTimerRate), "");
    EXPECT_EQ(SimSys::describe(kUpThreshold), "95");
    // The log is first taken here, so this covers both halves of the test.
    EXPECT_EQ(power.take_log(), std::vector<std::string>{});
}

}  // namespace
}  // namespace simsys
