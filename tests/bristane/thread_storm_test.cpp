// The module's host with its standard error closed, calling the entries from
// many threads at once. Whenever one thread has a file of the module open,
// another thread's log line goes to descriptor 2: were that file on 2, even
// for an instant, the line would land in a kernel control file. Each row
// runs the host again and again and fails on the first run that leaves any
// byte in a governor or pulse file that the module did not mean to write,
// or whose entries wait behind an open that waits.
#include <gtest/gtest.h>
#include <testsupport/case_name.h>
#include <testsupport/process.h>

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "powerctl_case.h"
#include "sim_sys.h"

namespace simsys {
namespace {

using testsupport::Stream;

struct ThreadStorm {
    const char* name;
    int init_threads;
    int inits_per_thread;
    // Threads whose one hint opens the pulse file, beside the inits.
    int hint_threads;
    int runs;
    // The pulse file is a FIFO that no one reads until the inits, each with
    // a setInteractive, are done: the hint's open waits meanwhile, and the
    // inits must be done within a second all the same.
    bool pulse_open_waits = false;
};

using testsupport::row_printing::operator<<;

// Each file that does not hold what it should, with the start of what it
// holds: empty when every file is right.
std::string wrong_files(const std::map<std::string, std::string>& expected) {
    std::string wrong;
    for (const auto& [file, bytes] : SimSys::snapshot()) {
        if (bytes != expected.at(file)) {
            wrong += file + " holds " + std::to_string(bytes.size()) + " bytes, \"" +
                     bytes.substr(0, 80) + "\" ..., not \"" + expected.at(file) + "\"\n";
        }
    }
    return wrong;
}

// NAME=VALUE for env(1): the options in the environment, with reports sent
// to standard output.
std::string sanitizer_options(const char* name) {
    const char* given = getenv(name);
    return std::string(name) + "=" + (given != nullptr ? given : "") + ":log_path=stdout";
}

class ThreadStormTest : public ::testing::TestWithParam<ThreadStorm> {};

TEST_P(ThreadStormTest, LeavesNoLogTextInAnyFile) {
    const ThreadStorm& storm = GetParam();
    // A missing tunable makes every init log, between its writes.
    SimSys sim;
    sim.governor("interactive\n").remove(kMinSampleTime);
    std::map<std::string, std::string> expected = SimSys::snapshot();
    expected[kTimerRate] = "30000";
    expected[kAboveHispeedDelay] = "30000";
    const std::string pulses(static_cast<size_t>(storm.hint_threads), '1');
    if (storm.hint_threads > 0)
        expected[kInteractivePulse] = storm.pulse_open_waits ? "(fifo)" : pulses;

    // A sanitizer's report would go to the closed standard error: it goes to
    // standard output, which a failure shows.
    std::vector<std::string> command = {"env", sanitizer_options("TSAN_OPTIONS"),
                                        sanitizer_options("ASAN_OPTIONS")};
    const std::vector<std::string> calls =
        storm.pulse_open_waits
            ? std::vector<std::string>{"blocked-hint", SimSys::path(kInteractivePulse),
                                       std::to_string(storm.init_threads),
                                       std::to_string(storm.inits_per_thread)}
            : std::vector<std::string>{"storm", std::to_string(storm.init_threads),
                                       std::to_string(storm.inits_per_thread),
                                       std::to_string(storm.hint_threads)};
    for (std::string& word : testsupport::program_command("bristane_module_host", calls))
        command.push_back(std::move(word));
    for (int run = 1; run <= storm.runs; ++run) {
        for (const std::string& file : {kTimerRate, kAboveHispeedDelay, kInteractivePulse})
            sim.file(file, "");
        if (storm.pulse_open_waits)
            sim.fifo(kInteractivePulse);
        const testsupport::RunResult result =
            testsupport::run_command(command, "", {Stream::Captured, Stream::Closed});
        ASSERT_EQ(result.status, 0) << "run " << run << ": " << result.out;
        // What the hint wrote, read from the FIFO by the host.
        if (storm.pulse_open_waits) {
            ASSERT_NE(result.out.find("pulse: " + pulses + "\n"), std::string::npos)
                << "run " << run << ": " << result.out;
        }
        const std::string wrong = wrong_files(expected);
        ASSERT_TRUE(wrong.empty()) << "run " << run << " of " << storm.runs << ":\n" << wrong;
    }
}

// The first row shows a pulse file opened beside init's files and log lines
// on other threads, each run a fresh process whose first hint opens it; the
// second a long run of inits alone, whose files and lines meet each other;
// the third inits and their log lines while a hint's open of the pulse file
// waits, which holds no other entry up.
INSTANTIATE_TEST_SUITE_P(ClosedStandardError, ThreadStormTest,
                         ::testing::Values(ThreadStorm{"FirstHintBesideInits", 8, 20, 1, 300},
                                           ThreadStorm{"ManyInits", 8, 20000, 0, 1},
                                           ThreadStorm{"InitsBesideAHintWaitingInItsOpen", 8, 20, 1,
                                                       30, true}),
                         testsupport::case_name);

}  // namespace
}  // namespace simsys
