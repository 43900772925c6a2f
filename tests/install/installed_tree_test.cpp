// The installed programs, libraries and module, run from the tree they were
// installed or unpacked into, in this test's private namespace.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "installed_tree.h"
#include "power_harness.h"
#include "powerctl_case.h"
#include "run_paths.h"
#include "sim_sys.h"

namespace installtree {
namespace {

const std::string kBin = TARSEL_INSTALL_BINDIR;
const std::string kSbin = TARSEL_INSTALL_SBINDIR;
const std::string kLibs = TARSEL_INSTALL_PRIVATE_LIBDIR;
const std::string kModules = TARSEL_INSTALL_MODULEDIR;
const std::string kDocs = TARSEL_INSTALL_DOCDIR;
const std::string kTool = TARSEL_SERVICE_NAME;
const std::string kMan = TARSEL_INSTALL_MANDIR;
const std::string kData = TARSEL_INSTALL_DATADIR;

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class InstalledTreeTest : public ::testing::Test {
protected:
    void SetUp() override { tree_ = std::make_unique<InstalledTree>(); }

    std::unique_ptr<InstalledTree> tree_;
};

// Programs where a Linux system looks for them, the platform's libraries
// and the module in a directory of their own, and nothing built for the
// tests: no test program, GoogleTest or static library (the development
// files are development_files_test.cpp's).
TEST_F(InstalledTreeTest, HoldsTheProgramsLibrariesAndModuleAndNothingElse) {
    EXPECT_EQ(tree_->files_under(kBin),
              (std::vector<std::string>{kBin + "/powerctl", kBin + "/" + kTool}));
    EXPECT_EQ(tree_->files_under(kSbin),
              (std::vector<std::string>{kSbin + "/servicehost", kSbin + "/servicemanager"}));
    EXPECT_EQ(tree_->files_under(kLibs),
              (std::vector<std::string>{kModules + "/power.default.so", kLibs + "/libbinder.so",
                                        kLibs + "/libhardware.so", kLibs + "/liblog.so",
                                        kLibs + "/libutils.so"}));
    EXPECT_EQ(tree_->files_under(kDocs),
              (std::vector<std::string>{kDocs + "/LICENSE", kDocs + "/changelog.gz"}));
}

// The tool under one name, its page and its completion named after it, so
// that bash-completion loads the completion for that command; the page
// names the other name too, and keeps the tool's messages as it prints them.
TEST_F(InstalledTreeTest, TheToolsPageAndCompletionAreNamedAfterIt) {
    const std::string completions = kData + "/bash-completion/completions";
    EXPECT_EQ(tree_->files_under(completions), std::vector<std::string>{completions + "/" + kTool});
    EXPECT_NE(read_file(tree_->path(completions + "/" + kTool))
                  .find("\ncomplete -F _tarsel_service " + kTool + "\n"),
              std::string::npos);
    if (!TARSEL_MAN_PAGES_BUILT)
        return;
    const std::string page = kMan + "/man1/" + kTool + ".1";
    EXPECT_EQ(tree_->files_under(kMan + "/man1"), std::vector<std::string>{page});
    const std::string text = read_file(tree_->path(page));
    EXPECT_NE(text.find("\n" + kTool + " - list, check and call Binder services\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("installed as tarsel-service"), std::string::npos) << text;
    EXPECT_NE(text.find("installs it as service"), std::string::npos) << text;
    EXPECT_NE(text.find("service: Unknown command"), std::string::npos) << text;
}

// Every run path is relative to the binary: a path into the build tree
// would still work here, and break as soon as the build is gone.
TEST_F(InstalledTreeTest, EveryRunPathIsRelativeToTheBinary) {
    std::vector<std::string> binaries;
    for (const std::string& dir : {kBin, kSbin, kLibs}) {
        for (const std::string& file : tree_->files_under(dir))
            binaries.push_back(file);
    }
    for (const std::string& binary : binaries) {
        for (const std::string& entry : run_path_entries(tree_->path(binary)))
            EXPECT_EQ(entry.rfind("$ORIGIN", 0), 0u) << binary << ": '" << entry << "'";
    }
}

// servicemanager and servicehost from sbin, service from bin, each finding
// libbinder and libutils in the tree.
TEST_F(InstalledTreeTest, ServiceListsAndCallsThroughTheInstalledDaemons) {
    testsupport::RunResult manager = tree_->run(kSbin + "/servicemanager", {"--daemon"});
    ASSERT_EQ(manager.status, 0) << manager.err;
    testsupport::RunResult host = tree_->run(kSbin + "/servicehost", {"--daemon", "foo=DESC"});
    ASSERT_EQ(host.status, 0) << host.err;

    testsupport::RunResult list = tree_->run(kBin + "/" + kTool, {"list"});
    EXPECT_EQ(list.out, "Found 1 services:\n0\tfoo: [DESC]\n");
    EXPECT_EQ(list.err, "");
    EXPECT_EQ(list.status, 0);

    testsupport::RunResult call = tree_->run(kBin + "/" + kTool, {"call", "foo", "5", "i32", "1"});
    EXPECT_EQ(call.out, "Result: Parcel(i32 5, token \"DESC\", i32 1)\n");
    EXPECT_EQ(call.err, "");
    EXPECT_EQ(call.status, 0);
}

// powerctl loads the tree's own module through the tree's loader, which
// looks in hw/ beside itself, and the module tunes the simulated governor.
TEST_F(InstalledTreeTest, PowerctlDrivesTheInstalledModule) {
    simsys::SimSys sim;
    sim.governor("interactive\n");
    std::map<std::string, std::string> expected = simsys::SimSys::snapshot();
    for (const auto& [file, bytes] : simsys::kInteractiveTuned)
        expected[file] = bytes;
    expected[simsys::kInteractivePulse] = "1";

    testsupport::RunResult run = tree_->run(kBin + "/powerctl", {"init", "hint", "2"});

    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, simsys::debug_line("Opened interactive boostpulse interface") + "\n");
    EXPECT_EQ(simsys::SimSys::snapshot(), expected);
}

// Without the module the loader names the file it looked for, in the
// tree's module directory, in one line.
TEST_F(InstalledTreeTest, PowerctlWithoutTheModuleNamesWhereItLooked) {
    const std::string module = tree_->path(kModules + "/power.default.so");
    std::filesystem::remove(module);

    testsupport::RunResult run = tree_->run(kBin + "/powerctl", {"init"});

    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err.rfind("powerctl: cannot load " + module + ": ", 0), 0u) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
}

}  // namespace
}  // namespace installtree
