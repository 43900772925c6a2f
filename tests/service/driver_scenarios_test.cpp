/*
 * Tabulates runs of the service tool around its options, the check command, unknown commands, a
 * world without a manager and output that cannot be written. driver_scenarios builds the rows and
 * the instantiation at the end feeds them to ServiceScenario, which starts each row's world, runs
 * the tool and compares its output, errors and exit status. Rows fill Scenario by position, so a
 * row that sets streams must first give an empty received, which leaves the services' record
 * unchecked.
 */
#include <gtest/gtest.h>

#include "service_world.h"

namespace {

// Expected with status 20 in every no_manager row, even for -h and -z, so the manager lookup has
// to come before any option is acted on.
const std::string kNoManager = "service: Unable to get default service manager!\n";

// Status 0 goes with usage printed for no arguments, for help or for a bad option, while a bad
// command or a failed write gives 10. When check without a name meets a full output, both error
// lines appear but the status is still 10.
std::vector<Scenario> driver_scenarios() {
    const World world = standard_world();
    // The option parser's diagnostic begins with the program's path, while the tool's own messages
    // begin with "service: ".
    const std::string tool = testsupport::program_path("service");
    return {
        {"NoArguments", world, {}, kUsage, "", 0},
        {"HelpOption", world, {"-h"}, kUsage, "", 0},
        {"QuestionOption", world, {"-?"}, kUsage, "", 0},
        {"HelpBeforeCommandSkipsIt", world, {"-h", "list"}, kUsage, "", 0},
        {"HelpAfterUnknownOption",
         world,
         {"-z", "-h", "check", "foo"},
         kUsage,
         tool + ": invalid option -- 'z'\n",
         0},
        {"UnknownOptionPrintsLibraryDiagnostic",
         world,
         {"-z"},
         kUsage,
         tool + ": invalid option -- 'z'\n",
         0},
        {"CheckFound", world, {"check", "foo"}, "Service foo: found\n", "", 0},
        {"CheckNotFound", world, {"check", "missing"}, "Service missing: not found\n", "", 0},
        {"CheckIgnoresExtraArguments",
         world,
         {"check", "foo", "bar", "baz"},
         "Service foo: found\n",
         "",
         0},
        {"CheckHyphenWordIsAName", world, {"check", "-x"}, "Service -x: not found\n", "", 0},
        {"CheckHelpAfterCommandIsAName", world, {"check", "-h"}, "Service -h: not found\n", "", 0},
        {"CheckWithoutName",
         world,
         {"check"},
         kUsage,
         "service: No service specified for check\n",
         10},
        {"CheckNameIsCaseSensitive", world, {"check", "FOO"}, "Service FOO: not found\n", "", 0},
        {"CheckStaleName",
         World{true, {"gone"}, {"foo=DESC"}},
         {"check", "gone"},
         "Service gone: not found\n",
         "",
         0},
        {"CommandIsCaseSensitive", world, {"LIST"}, kUsage, "service: Unknown command LIST\n", 10},
        {"UnknownCommand",
         world,
         {"frobnicate", "foo"},
         kUsage,
         "service: Unknown command frobnicate\n",
         10},
        {"EmptyCommandWord", world, {""}, kUsage, "service: Unknown command \n", 10},
        {"NoManagerNoArguments", no_manager(), {}, "", kNoManager, 20},
        {"NoManagerHelp", no_manager(), {"-h"}, "", kNoManager, 20},
        {"NoManagerUnknownOption", no_manager(), {"-z"}, "", kNoManager, 20},
        {"NoManagerCheck", no_manager(), {"check", "foo"}, "", kNoManager, 20},
        {"NoManagerList", no_manager(), {"list"}, "", kNoManager, 20},
        {"NoManagerCall", no_manager(), {"call", "foo", "1"}, "", kNoManager, 20},
        // Output that cannot be written is reported after the command ran.
        {"HelpOnFullOutput", world, {"-h"}, "", kFullLine, 10, "", kFullOutput},
        {"CheckOnFullOutput", world, {"check", "foo"}, "", kFullLine, 10, "", kFullOutput},
        {"UsageErrorOnFullOutputKeepsOneStatus",
         world,
         {"check"},
         "",
         std::string("service: No service specified for check\n") + kFullLine,
         10,
         "",
         kFullOutput},
        {"NoManagerOnFullOutput", no_manager(), {"-h"}, "", kNoManager, 20, "", kFullOutput},
    };
}

// The Driver prefix keeps these test names apart from those of other ServiceScenario tables.
INSTANTIATE_TEST_SUITE_P(Driver, ServiceScenario, ::testing::ValuesIn(driver_scenarios()),
                         scenario_test_name);

}  // namespace
