/*
 * Checks that programs from two builds understand each other, by running the daemons from one and
 * the service tool from the other. SetUp starts the daemons for each test, then the test runs the
 * tool and compares its exact output and exit status. Both pairings run the same tests, so each
 * build is tried on both sides.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <testsupport/case_name.h>
#include <testsupport/process.h>

namespace {

using testsupport::RunResult;

// Where a program comes from: this (cross) build, or the host's build.
enum class Build { Target, Host };

std::vector<std::string> command(Build build, const std::string& name,
                                 const std::vector<std::string>& args) {
    if (build == Build::Target)
        return testsupport::program_command(name, args);
    // Host programs run directly; only the target branch goes through the configured runner.
    std::vector<std::string> argv = {std::string(TARSEL_HOST_BIN_DIR) + "/" + name};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

struct Pairing {
    const char* name;
    Build daemons;
    Build tool;
};

using testsupport::row_printing::operator<<;

class WordSize : public ::testing::TestWithParam<Pairing> {
protected:
    void SetUp() override {
        const Build daemons = GetParam().daemons;
        // run_command returns once the launched command has exited and its output pipes are
        // closed, so a daemon that kept them open would block here.
        RunResult manager =
            testsupport::run_command(command(daemons, "servicemanager", {"--daemon"}));
        ASSERT_EQ(manager.status, 0) << manager.err;
        RunResult host = testsupport::run_command(command(
            daemons, "servicehost", {"--daemon", "foo=x.IFoo", "caf\xc3\xa9=", "bar=x.IBar:fail"}));
        ASSERT_EQ(host.status, 0) << host.err;
    }
    RunResult service(const std::vector<std::string>& args) {
        return testsupport::run_command(command(GetParam().tool, "service", args));
    }
};

TEST_P(WordSize, ListsNamesAndDescriptors) {
    RunResult run = service({"list"});
    // The two UTF-8 bytes of the accented letter come out as a single question mark, and its empty
    // descriptor as empty brackets.
    EXPECT_EQ(run.out, "Found 3 services:\n0\tfoo: [x.IFoo]\n1\tcaf?: []\n2\tbar: [x.IBar]\n");
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST_P(WordSize, CallsWithEveryItemKind) {
    RunResult run = service({"call", "foo", "-2", "i32", "-2147483648", "s16", "\xe2\x82\xac\"",
                             "null", "intent", "action=a", "launchFlags=7"});
    EXPECT_EQ(run.out,
              "Result: Parcel(i32 -2, token \"x.IFoo\", i32 -2147483648, s16 \"\\u20ac\\\"\", "
              "binder null, s16 \"a\", i32 -1, i32 -1, i32 7, i32 -1, i32 0, i32 -1)\n");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.status, 0);
}

TEST_P(WordSize, CarriesFailureStatus) {
    RunResult run = service({"call", "bar", "1"});
    EXPECT_EQ(run.out, "Result: Parcel()\n");
    // The failure shows in the exit status alone; the parcel is still printed, empty, on standard
    // output.
    EXPECT_EQ(run.status, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Builds, WordSize,
    ::testing::Values(Pairing{"TargetToolHostDaemons", Build::Host, Build::Target},
                      Pairing{"HostToolTargetDaemons", Build::Target, Build::Host}),
    testsupport::case_name);

}  // namespace
