// powerctl's help and its read-back of the module's /sys files, on the real
// powerctl and module in a simulated /sys.

#include <gtest/gtest.h>
#include <testsupport/case_name.h>
#include <testsupport/process.h>

#include <functional>
#include <string>
#include <vector>

#include "power_harness.h"
#include "powerctl_case.h"
#include "sim_sys.h"

namespace simsys {
namespace {

// Read-back lines show full paths under the simulated root, so the expected text is built from it.
const std::string kCpufreq = std::string(kRoot) + "/cpufreq/";

// The lines of an interactive governor's read-back, with the three values.
std::string interactive_lines(const std::string& timer_rate, const std::string& min_sample_time,
                              const std::string& above_hispeed_delay) {
    // The order of the lines is part of what is checked, since the output is compared as one
    // string.
    return "governor: interactive\n" + kCpufreq + "interactive/timer_rate: " + timer_rate + "\n" +
           kCpufreq + "interactive/min_sample_time: " + min_sample_time + "\n" + kCpufreq +
           "interactive/above_hispeed_delay: " + above_hispeed_delay + "\n" +
           "boost pulse: " + kCpufreq + "interactive/boostpulse\n";
}

// What init leaves, with the tunables at their tuned values.
const std::string kInteractiveTunedLines = interactive_lines("30000", "90000", "30000");
// The fixture's tunables start with no bytes, which show prints as "(empty)" rather than as a
// blank.
const std::string kInteractiveUntouchedLines = interactive_lines("(empty)", "(empty)", "(empty)");

// One run: the tree is arranged, words become powerctl's arguments, and the exit status, standard
// output and logged lines must match exactly. The log holds powerctl's own errors beside the
// module's.
struct ReadBackCase {
    std::string name;
    std::function<void(SimSys&)> arrange;
    std::vector<std::string> words;
    int status;
    std::string out;
    std::vector<std::string> log;
};

// A trailing newline or "\r\n" in the governor file is not shown. In LongName, substr(21) cuts
// "governor: interactive" (10 + 11 characters) off the tuned text, so the longer name can stand
// before the same file lines. NotInteractive differs from the tuned values in timer_rate alone. In
// MissingGovernorFile a second init would log the module's error again, so its single line shows
// that the failed show ended the run.
const ReadBackCase kCases[] = {
    {"BeforeAndAfterInit",
     governor("interactive\n"),
     {"show", "init", "show"},
     0,
     kInteractiveUntouchedLines + kInteractiveTunedLines,
     {}},
    {"NotInteractive",
     governor("interactive"),
     {"init", "interactive", "0", "show"},
     0,
     interactive_lines("150000", "90000", "30000"),
     {}},
    {"Ondemand",
     governor("ondemand\r\n"),
     {"init", "show"},
     0,
     "governor: ondemand\n" + kCpufreq + "ondemand/up_threshold: 95\n" + kCpufreq +
         "ondemand/io_is_busy: 1\n" + kCpufreq + "ondemand/sampling_down_factor: 4\n" +
         "boost pulse: " + kCpufreq + "ondemand/boostpulse\n",
     {}},
    // Known by its prefix, as the module knows it, and shown whole.
    {"LongName",
     governor("interactive-and-then-some\n"),
     {"init", "show"},
     0,
     "governor: interactive-and-then-some" + kInteractiveTunedLines.substr(21),
     {}},
    {"UntunedGovernor",
     governor("performance\n"),
     {"init", "show"},
     0,
     "governor: performance, which the module does not tune\n",
     {}},
    {"EmptyGovernorFile",
     governor(""),
     {"show"},
     0,
     "governor: (empty), which the module does not tune\n",
     {}},
    {"FaultyFiles",
     [](SimSys& sim) {
         // Each file is at fault in its own way: a missing one and a directory are reported in
         // place of the value, and a value with spaces is shown whole. The status stays 0, because
         // only an unreadable governor file makes show fail.
         sim.governor("interactive")
             .remove("cpufreq/interactive/timer_rate")
             .directory("cpufreq/interactive/min_sample_time")
             .file("cpufreq/interactive/above_hispeed_delay", "20000 1400000:40000\n")
             .remove("cpufreq/interactive/boostpulse");
     },
     {"show"},
     0,
     "governor: interactive\n" + kCpufreq + "interactive/timer_rate: (missing)\n" + kCpufreq +
         "interactive/min_sample_time: (cannot read: Is a directory)\n" + kCpufreq +
         "interactive/above_hispeed_delay: 20000 1400000:40000\n" + "boost pulse: " + kCpufreq +
         "interactive/boostpulse (missing)\n",
     {}},
    // The calls before it are made; none after it.
    {"MissingGovernorFile",
     [](SimSys& sim) { sim.remove(kGovernor); },
     {"init", "show", "init"},
     1,
     "",
     {error_line("Error opening " + kGovernorPath + ": No such file or directory"),
      "powerctl: cannot read " + kGovernorPath + ": No such file or directory"}},
    {"UnreadableGovernorFile",
     [](SimSys& sim) { sim.directory(kGovernor); },
     {"show"},
     1,
     "",
     {"powerctl: cannot read " + kGovernorPath + ": Is a directory"}},
};

class ReadBackTest : public ::testing::TestWithParam<ReadBackCase> {};

// The tree has to be arranged before powerctl starts, as the run reads it from its first call on.
TEST_P(ReadBackTest, ShowsWhatTheModuleFoundAndWrote) {
    const ReadBackCase& test = GetParam();
    SimSys sim;
    test.arrange(sim);
    PowerctlRun run = run_powerctl(test.words);

    EXPECT_EQ(run.status, test.status);
    EXPECT_EQ(run.out, test.out);
    EXPECT_EQ(run.log, test.log);
}

INSTANTIATE_TEST_SUITE_P(Powerctl, ReadBackTest, ::testing::ValuesIn(kCases), case_name);

// show reads and writes nothing else, and loads no module: a module
// directory with none in it does not stop it.
TEST(ReadBack, ShowAloneLoadsNoModuleAndWritesNothing) {
    // The snapshot and the write recorder both start after the governor is set, so the test's own
    // setup does not count as a write. They complement each other: the snapshot compares contents,
    // while the recorder would also notice a write that left the contents the same.
    SimSys sim;
    sim.governor("interactive\n");
    const auto before = SimSys::snapshot();
    WriteOrder order;

    // Two shows in one run must print the same text twice, so the first leaves nothing behind that
    // alters the second.
    PowerctlRun run = run_powerctl({"--module-dir", "/nonexistent", "show", "show"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kInteractiveUntouchedLines + kInteractiveUntouchedLines);
    EXPECT_EQ(run.log, std::vector<std::string>{});
    EXPECT_EQ(SimSys::snapshot(), before);
    EXPECT_EQ(order.take(), std::vector<std::string>{});
}

// Standard output is a stream that fails writes with "No space left on device". The lost output
// must end in status 1 and a message, not in a silent success.
TEST(ReadBack, OutputThatCannotBeWrittenFails) {
    SimSys sim;
    sim.governor("interactive\n");
    testsupport::RunResult run =
        testsupport::run_program("powerctl", {"show"}, "", {testsupport::Stream::Full});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "powerctl: cannot write to standard output: No space left on device\n");
}

// Arguments among which a help option stands at different places.
struct HelpCase {
    std::string name;
    std::vector<std::string> words;
};

// Help wherever a call may stand, before any call is made, even one made
// before it, and before a module is looked for.
const HelpCase kHelpCases[] = {
    {"Short", {"-h"}},
    {"Long", {"--help"}},
    {"AfterCalls", {"init", "hint", "2", "--help"}},
    {"WithAModuleDirOfNone", {"--module-dir", "/nonexistent", "-h"}},
};

class HelpTest : public ::testing::TestWithParam<HelpCase> {};

// In AfterCalls, an init that was really made would write the tunables and so change the snapshot;
// equal snapshots and an empty log show that the words before --help were only parsed.
TEST_P(HelpTest, PrintsEveryCallAndCallsNothing) {
    SimSys sim;
    sim.governor("interactive\n");
    const auto before = SimSys::snapshot();
    PowerctlRun run = run_powerctl(GetParam().words);

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.log, std::vector<std::string>{});
    // A search that may match only at position 0, so the usage line must come first.
    EXPECT_EQ(run.out.rfind("usage: powerctl [--module-dir DIR] CALL...\n", 0), 0u) << run.out;
    // The newline and indent tie each entry to the start of a line, and the space after it keeps a
    // longer word from matching, so a mention inside another entry's description does not count.
    for (const char* line : {"\n  init ", "\n  interactive ON ", "\n  hint HINT [DATA] ",
                             "\n  show ", "\n  --module-dir DIR ", "\n  -h, --help "}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line;
    }
    EXPECT_EQ(SimSys::snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Powerctl, HelpTest, ::testing::ValuesIn(kHelpCases), case_name);

}  // namespace
}  // namespace simsys
