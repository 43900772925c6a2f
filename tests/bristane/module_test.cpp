// The module as the platform sees it: what the library exports and imports,
// the record the loader finds, and the loader's and powerctl's errors.

#include <gtest/gtest.h>
#include <hardware/power.h>
#include <testsupport/case_name.h>
#include <testsupport/power_module_loader.h>
#include <testsupport/process.h>
#include <testsupport/skip_reason.h>

#include <cstring>
#include <sstream>

#include "power_harness.h"
#include "sim_sys.h"

namespace simsys {
namespace {

const std::string kModule = testsupport::library_dir() + "/hw/power.default.so";

std::vector<std::string> dynamic_symbols(const std::string& which) {
    testsupport::RunResult nm = testsupport::run_command({"nm", "-D", which, kModule});
    EXPECT_EQ(nm.status, 0) << nm.err;
    std::vector<std::string> names;
    std::stringstream lines(nm.out);
    std::string line;
    while (std::getline(lines, line)) {
        std::string name = line.substr(line.find_last_of(' ') + 1);
        // With no '@' in the name, find gives npos and substr keeps the whole name.
        names.push_back(name.substr(0, name.find('@')));
    }
    return names;
}

// The whole list is compared, so a second exported symbol fails the test just as a missing HMI
// does.
TEST(ModuleLibrary, ExportsOnlyHmi) {
    EXPECT_EQ(dynamic_symbols("--defined-only"), std::vector<std::string>{"HMI"});
}

TEST(ModuleLibrary, LogsThroughTheLogLibrary) {
    std::vector<std::string> imports = dynamic_symbols("--undefined-only");
    EXPECT_NE(std::find(imports.begin(), imports.end(), "__android_log_print"), imports.end());
}

// A target has the log and C libraries; nothing else may be needed to load
// the module (on 32-bit ARM the unwinder's library would creep in).
TEST(ModuleLibrary, NeedsOnlyTheLogAndCLibraries) {
#ifdef TARSEL_SANITIZED
    TARSEL_SKIP(kUnsanitized, "a sanitized module links its sanitizer's runtime");
#endif
    testsupport::RunResult readelf = testsupport::run_command({"readelf", "-d", kModule});
    ASSERT_EQ(readelf.status, 0) << readelf.err;
    std::vector<std::string> needed;
    std::stringstream lines(readelf.out);
    std::string line;
    while (std::getline(lines, line)) {
        // A needed library is printed with its name in brackets, as in "(NEEDED) Shared library:
        // [libc.so.6]". Other entries, such as a SONAME, can have brackets too, so the bracket is
        // looked for on NEEDED lines alone and open stays npos on the rest.
        const size_t open = line.find("(NEEDED)") != std::string::npos ? line.find('[') : line.npos;
        if (open != std::string::npos)
            needed.push_back(line.substr(open + 1, line.find(']') - open - 1));
    }
    // The order counts as well: readelf lists the libraries as the link recorded them, so linking
    // them the other way round fails here.
    EXPECT_EQ(needed, (std::vector<std::string>{"liblog.so", "libc.so.6"}));
}

// The numbers and strings are spelled out, so a changed header constant shows up here as well as a
// changed record.
TEST(ModuleLibrary, RecordHoldsTheHeaderAndEntries) {
    const power_module* power = testsupport::load_power_module();
    const hw_module_t* common = &power->common;
    EXPECT_EQ(common->tag, 0x48574D54u);
    EXPECT_EQ(common->module_api_version, 0x0002);
    EXPECT_EQ(common->hal_api_version, 0x0100);
    EXPECT_STREQ(common->id, "power");
    EXPECT_STREQ(common->name, "Tarsel Power HAL");
    EXPECT_STREQ(common->author, "The Quillmoor Project");
    // An assertion that stops the test, since the next line reads through the pointer.
    ASSERT_NE(common->methods, nullptr);
    EXPECT_EQ(common->methods->open, nullptr);
    EXPECT_NE(common->dso, nullptr);
    for (uint32_t word : common->reserved)
        EXPECT_EQ(word, 0u);
    EXPECT_NE(power->init, nullptr);
    EXPECT_NE(power->setInteractive, nullptr);
    EXPECT_NE(power->powerHint, nullptr);
}

struct LoaderCase {
    std::string name;
    std::string id;
    int status;
    // How the error text begins. What follows, such as the dynamic linker's own reason after
    // "cannot load ...: ", is not compared.
    std::string message;
};

using testsupport::row_printing::operator<<;

// Must stay above the two tables below: objects in one source file are initialised in order, and
// both tables build their strings from this one.
const std::string kFakeDir = FAKE_MODULE_DIR;

// The id also picks the library, as in "wrongid.default.so". Each row is refused for a different
// reason: no file, no HMI symbol, a wrong tag, or an id that is not the one asked for.
const LoaderCase kLoaderCases[] = {
    {"MissingLibrary", "absent", -ENOENT, "cannot load " + kFakeDir + "/absent.default.so: "},
    {"NoRecord", "norecord", -ENOEXEC, kFakeDir + "/norecord.default.so has no HMI record"},
    {"BadTag", "badtag", -EINVAL,
     kFakeDir + "/badtag.default.so: bad module tag 0x12345678, expected 0x48574D54"},
    {"WrongId", "wrongid", -EINVAL,
     kFakeDir + "/wrongid.default.so: module id is \"lights\", expected \"wrongid\""},
};

class LoaderTest : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderTest, RefusesWithOneLine) {
    const LoaderCase& test = GetParam();
    const hw_module_t* common = nullptr;
    char error[512] = "";
    EXPECT_EQ(hw_get_module_from(kFakeDir.c_str(), test.id.c_str(), &common, error, sizeof error),
              test.status);
    // Compares only the expected beginning. An error shorter than that is taken whole by substr
    // and so fails the comparison.
    EXPECT_EQ(std::string(error).substr(0, test.message.size()), test.message);
    EXPECT_EQ(std::strchr(error, '\n'), nullptr);
    // A refused module must not reach the caller through the out parameter either.
    EXPECT_EQ(common, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Loader, LoaderTest, ::testing::ValuesIn(kLoaderCases),
                         testsupport::case_name);

struct UsageCase {
    std::string name;
    std::vector<std::string> words;
    int status;
    // How the one error line begins.
    std::string line;
};

// A usage error: exit status 2, and the problem before the usage text.
UsageCase usage(const std::string& name, const std::vector<std::string>& words,
                const std::string& problem) {
    // The expected line stops after "usage: powerctl ", so the usage text itself can change
    // without touching these rows.
    return {name, words, 2, "powerctl: " + problem + "; usage: powerctl "};
}

// Several rows put a good init before the bad word, which would leave its mark if calls were made
// while the words were still being read. The numbers sit just past a limit: 4294967296 is 2^32 and
// would become hint 0 if cut to 32 bits, -2147483649 is one below the smallest 32-bit integer, and
// 9223372036854775808 is 2^63, one above the largest signed 64-bit integer.
const UsageCase kUsageCases[] = {
    usage("NoCall", {}, "no call given"),
    usage("UnknownCall", {"init", "reboot"}, "unknown call 'reboot'"),
    usage("InteractiveWithoutOn", {"init", "interactive"}, "interactive needs an integer ON"),
    usage("InteractiveNotANumber", {"init", "interactive", "yes"},
          "interactive needs an integer ON"),
    usage("HintOutOfRange", {"init", "hint", "4294967296"}, "hint needs an integer HINT"),
    usage("HintTrailingText", {"init", "hint", "2x"}, "hint needs an integer HINT"),
    usage("HintEmpty", {"init", "hint", ""}, "hint needs an integer HINT"),
    usage("InteractiveBelowRange", {"interactive", "-2147483649"},
          "interactive needs an integer ON"),
    // DATA past any pointer's range is no DATA, and so the next call.
    usage("DataOutOfRangeIsNoCall", {"hint", "1", "9223372036854775808"},
          "unknown call '9223372036854775808'"),
    usage("ModuleDirWithoutDir", {"--module-dir"}, "--module-dir needs a directory"),
    // A module the loader refuses: exit status 1.
    {"LoaderFailure",
     {"--module-dir", kFakeDir, "init"},
     1,
     "powerctl: cannot load " + kFakeDir + "/power.default.so: "},
};

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

// A bad call anywhere, or a module that cannot be loaded, stops everything
// before the first call is made.
TEST_P(UsageTest, OneLineNothingCalled) {
    const UsageCase& test = GetParam();
    SimSys sim;
    // With this governor an init that slipped through would write the interactive tunables, and
    // the snapshots would differ.
    sim.governor("interactive");
    const auto before = SimSys::snapshot();
    PowerctlRun run = run_powerctl(test.words);

    EXPECT_EQ(run.status, test.status);
    EXPECT_EQ(run.out, "");
    // Stops the test here when the log is empty, as the next check reads its first line.
    ASSERT_EQ(run.log.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // line begins with the expected text.
    EXPECT_EQ(run.log[0].rfind(test.line, 0), 0u) << run.log[0];
    EXPECT_EQ(SimSys::snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Powerctl, UsageTest, ::testing::ValuesIn(kUsageCases),
                         testsupport::case_name);

}  // namespace
}  // namespace simsys
