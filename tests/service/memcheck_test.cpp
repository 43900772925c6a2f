// The tool under valgrind's memcheck: a listing and a call with every item
// kind, with no memory error and nothing lost.
#include <gtest/gtest.h>

#include <testsupport/case_name.h>
#include <testsupport/daemons.h>

#include "service_world.h"

namespace {

// One command line for the tool; each must succeed, as the test expects status 0.
struct Command {
    const char* name;
    std::vector<std::string> args;
};

using testsupport::row_printing::operator<<;

class Memcheck : public ::testing::TestWithParam<Command> {};

// Only the tool runs under valgrind; the daemons are started separately.
TEST_P(Memcheck, NoErrorsNothingLost) {
    // The stale name and the service that fails its descriptor query take the listing through its
    // empty-bracket cases as well.
    testsupport::start_daemon("servicemanager", {"--stale", "gone"});
    testsupport::start_daemon("servicehost", {"foo=DESC", "bar=x.IBar:nodesc"});
    // A failure inside the helpers does not end this test by itself, so it stops here if a daemon
    // did not start.
    ASSERT_FALSE(HasFailure());
    // Quiet mode keeps valgrind silent unless it finds something, which is what lets the test
    // demand empty standard error. Status 99 sets a memory error apart from the tool's own 10 and
    // 20.
    std::vector<std::string> command = {TARSEL_VALGRIND,
                                        "--quiet",
                                        "--vgdb=no",
                                        "--error-exitcode=99",
                                        "--leak-check=full",
                                        "--errors-for-leak-kinds=definite,indirect,possible",
                                        testsupport::program_path("service")};
    command.insert(command.end(), GetParam().args.begin(), GetParam().args.end());
    testsupport::RunResult run = testsupport::run_command(command);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_FALSE(run.out.empty());
}

// The intent stands last because the key=value words after it belong to it.
INSTANTIATE_TEST_SUITE_P(Commands, Memcheck,
                         ::testing::Values(Command{"List", {"list"}},
                                           Command{"CallWithEveryItemKind",
                                                   {"call", "foo", "3", "i32", "-7", "s16",
                                                    "h\xc3\xa9llo", "null", "intent", "action=a",
                                                    "data=d", "type=t", "launchFlags=4",
                                                    "component=c", "categories=x,y,z"}}),
                         testsupport::case_name);

}  // namespace
