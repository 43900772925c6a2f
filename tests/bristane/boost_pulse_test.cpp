// Hints becoming boost pulses, on the real module in a simulated /sys.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <testsupport/case_name.h>

#include "power_harness.h"
#include "powerctl_case.h"
#include "sim_sys.h"

namespace simsys {
namespace {

const std::string kOpenedInteractive = debug_line("Opened interactive boostpulse interface");
// A directory in the governor file's place cannot be read as a file, and each attempt logs both
// lines.
const std::vector<std::string> kUnreadableGovernor = {
    error_line("Error reading from " + kGovernorPath + ": Is a directory"),
    error_line("Can't read scaling governor.")};

// The tuned interactive files plus the pulse file. Pulses are written with no separator, so the
// expected text is all of them joined: 1, 500 and -1 give "1500-1".
std::map<std::string, std::string> tuned_with_pulses(const std::string& pulses) {
    std::map<std::string, std::string> files = kInteractiveTuned;
    files[kInteractivePulse] = pulses;
    return files;
}

// Tuning comes before the first pulse and is not repeated while the file stays open. The pulse
// file is listed once even where a row sends three pulses.
const std::vector<std::string> kTunedThenPulsed = {
    "interactive/timer_rate", "interactive/min_sample_time", "interactive/above_hispeed_delay",
    "interactive/boostpulse"};

// Each row gives a setup and the hints to send, then the changed files, the log lines and the
// order of writes they must lead to. Hints 2 and 4 pulse, with 1 when no data is given and
// otherwise the data as a decimal number; the other hints tried here leave no trace. A missing
// pulse file or unsupported governor is logged once however many hints follow, while an unreadable
// governor or a failed write is logged on every hint. "(missing)", "(directory)" and "(link)"
// stand for entries that have no contents to compare.
const PowerctlCase kCases[] = {
    {"OtherHintsTouchNothing",
     governor("interactive\n"),
     {"hint", "0", "hint", "1", "hint", "3", "7", "hint", "5", "hint", "-2"},
     {},
     {},
     {}},
    {"FirstHintTunesThenPulses",
     governor("interactive\n"),
     {"hint", "2"},
     tuned_with_pulses("1"),
     {kOpenedInteractive},
     kTunedThenPulsed},
    {"DataNull500AndMinus1",
     governor("interactive"),
     {"hint", "2", "hint", "4", "500", "hint", "2", "-1"},
     tuned_with_pulses("1500-1"),
     {kOpenedInteractive},
     kTunedThenPulsed},
    {"DataTakenAs32Bits",
     governor("interactive"),
     {"hint", "4", "2147483647"},
     tuned_with_pulses("2147483647"),
     {kOpenedInteractive},
     kTunedThenPulsed},
    {"OndemandPulseFile",
     governor("ondemand\n"),
     {"hint", "4", "7"},
     {{"cpufreq/ondemand/up_threshold", "95"},
      {"cpufreq/ondemand/io_is_busy", "1"},
      {"cpufreq/ondemand/sampling_down_factor", "4"},
      {kOndemandPulse, "7"}},
     {debug_line("Opened ondemand boostpulse interface")},
     {"ondemand/up_threshold", "ondemand/io_is_busy", "ondemand/sampling_down_factor",
      "ondemand/boostpulse"}},
    {"NeitherGovernorLoggedOnce",
     governor("performance"),
     {"hint", "2", "hint", "4", "hint", "2"},
     {},
     {error_line("Error opening performance boostpulse interface: No such device")},
     {}},
    {"MissingPulseFileLoggedOnce",
     [](SimSys& sim) { sim.governor("interactive").remove(kInteractivePulse); },
     {"hint", "2", "hint", "2", "hint", "4"},
     {{kInteractivePulse, "(missing)"}},
     {error_line("Error opening interactive boostpulse interface: No such file or directory")},
     {}},
    {"UnreadableGovernorTwoLinesPerHint",
     [](SimSys& sim) { sim.directory(kGovernor); },
     {"hint", "2", "hint", "4"},
     {{kGovernor, "(directory)"}},
     {kUnreadableGovernor[0], kUnreadableGovernor[1], kUnreadableGovernor[0],
      kUnreadableGovernor[1]},
     {}},
    {"FailedWriteReopensAndRetunes",
     [](SimSys& sim) { sim.governor("interactive").full(kInteractivePulse); },
     {"hint", "2", "hint", "2"},
     tuned_with_pulses("(link)"),
     {kOpenedInteractive, error_line("Error writing to boostpulse: No space left on device"),
      kOpenedInteractive, error_line("Error writing to boostpulse: No space left on device")},
     {"interactive/timer_rate", "interactive/min_sample_time", "interactive/above_hispeed_delay",
      "interactive/timer_rate", "interactive/min_sample_time", "interactive/above_hispeed_delay"}},
};

class PulseTest : public ::testing::TestWithParam<PowerctlCase> {};

// The shared runner does all the checking, so a new case needs only a row in the table.
TEST_P(PulseTest, WritesPulsesAndLogs) {
    run_powerctl_case(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Hints, PulseTest, ::testing::ValuesIn(kCases), case_name);

// The module loaded into the test, for sequences that change the tree
// between calls: how the tree is set up, the calls and changes, and every
// file and log line they must leave.
struct LoadedCase {
    std::string name;
    // Runs before the module is loaded and before the expected tree is recorded.
    std::function<void(SimSys&)> arrange;
    // Runs with the module loaded; it may change the tree between hints.
    std::function<void(SimSys&, LoadedModule&)> run;
    // Files whose contents differ from the arranged tree's at the end.
    std::map<std::string, std::string> changed;
    // Compared whole and in order, so an extra or repeated line fails the case.
    std::vector<std::string> log;
};

using testsupport::row_printing::operator<<;

const std::string kOpenFailed =
    error_line("Error opening interactive boostpulse interface: No such file or directory");
const std::string kWriteFailed = error_line("Error writing to boostpulse: No space left on device");

const LoadedCase kLoadedCases[] = {
    // Each hint tries the open again: once the file appears, pulses flow.
    {"OpenIsTriedOnEveryHint",
     [](SimSys& sim) { sim.governor("interactive").remove(kInteractivePulse); },
     [](SimSys& sim, LoadedModule& power) {
         // Logs the failed open; the second hint fails the same way but adds no line.
         power.hint(2);
         power.hint(2);
         sim.file(kInteractivePulse, "");
         // The first open that succeeds, so the tunings are written now, ahead of the 9.
         power.hint(2, 9);
     },
     tuned_with_pulses("9"),
     {kOpenFailed, kOpenedInteractive}},
    // A reopen re-tunes: timer_rate goes back to 30000 after interactive 0.
    {"ReopenAfterFailedWriteRetunes",
     [](SimSys& sim) { sim.governor("interactive").full(kInteractivePulse); },
     [](SimSys& sim, LoadedModule& power) {
         // Opens and tunes, but the pulse itself fails, which makes the next hint open the file
         // again.
         power.hint(2);
         power.interactive(0);
         // Emptied, so that only a new write leaves a value there.
         sim.file(kTimerRate, "").file(kInteractivePulse, "");
         // Tunes again and writes 3 to the new pulse file. Without the second tuning, timer_rate
         // would stay empty and the comparison would fail.
         power.hint(4, 3);
     },
     tuned_with_pulses("3"),
     {kOpenedInteractive, kWriteFailed, kOpenedInteractive}},
    // A new open failure is logged again, since the write failure cleared
    // the flag.
    {"FailedWriteClearsTheOpenWarning",
     [](SimSys& sim) { sim.governor("interactive").full(kInteractivePulse); },
     [](SimSys& sim, LoadedModule& power) {
         // The open succeeds and the write fails; the tunings written here are still expected at
         // the end.
         power.hint(2);
         sim.remove(kInteractivePulse);
         // Logs the failed open and sets the flag again, so the last hint is silent and
         // kOpenFailed is expected only once.
         power.hint(2);
         power.hint(2);
     },
     tuned_with_pulses("(missing)"),
     {kOpenedInteractive, kWriteFailed, kOpenFailed}},
    // The unreadable governor sets the warning flag, so a later open failure
    // stays quiet.
    {"OpenFailureAfterUnreadableGovernorIsNotLogged",
     [](SimSys& sim) { sim.directory(kGovernor); },
     [](SimSys& sim, LoadedModule& power) {
         power.hint(2);
         // The governor can now be read, which leaves the missing pulse file as the only obstacle.
         sim.governor("interactive\n").remove(kInteractivePulse);
         // Fails to open without a log line, and writes no tunings because those need a successful
         // open.
         power.hint(2);
     },
     {{kGovernor, "interactive\n"}, {kInteractivePulse, "(missing)"}},
     kUnreadableGovernor},
    // Once open, pulses keep going to the first file even if the governor
    // changes.
    {"StaysWithTheFileOpenedFirst",
     governor("interactive"),
     [](SimSys& sim, LoadedModule& power) {
         power.hint(2);
         sim.governor("ondemand");
         // Goes to the interactive file after the earlier 1, which gives "15"; the ondemand files
         // must stay as they were.
         power.hint(2, 5);
     },
     [] {
         std::map<std::string, std::string> files = tuned_with_pulses("15");
         // The test's own change of governor comes after the snapshot, so it has to be listed too.
         files[kGovernor] = "ondemand";
         return files;
     }(),
     {kOpenedInteractive}},
};

class LoadedPulseTest : public ::testing::TestWithParam<LoadedCase> {};

TEST_P(LoadedPulseTest, LeavesFilesAndLog) {
    const LoadedCase& test = GetParam();
    SimSys sim;
    test.arrange(sim);
    // Taken after the setup and before the module loads, so a write made by loading would also
    // show up as a difference.
    std::map<std::string, std::string> expected = SimSys::snapshot();
    // Replaces or adds entries; a file that is not named must keep its arranged contents.
    for (const auto& [file, bytes] : test.changed)
        expected[file] = bytes;
    LoadedModule power;

    test.run(sim, power);

    // Compares the whole tree, so a write to an unexpected file fails as surely as a missing one.
    EXPECT_EQ(SimSys::snapshot(), expected);
    EXPECT_EQ(power.take_log(), test.log);
}

INSTANTIATE_TEST_SUITE_P(PulseFile, LoadedPulseTest, ::testing::ValuesIn(kLoadedCases),
                         testsupport::case_name);

}  // namespace
}  // namespace simsys
