// The development files as installed: the public headers, each compiling on
// its own from the installed tree alone, and the pkg-config files that point
// a build at them and at the private libraries (the CMake package builds the
// example, example_service_test.cpp).

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "installed_tree.h"

namespace installtree {
namespace {

const std::string kInclude = TARSEL_INSTALL_INCLUDEDIR;
const std::string kLibDir = TARSEL_INSTALL_LIBDIR;
const std::string kLibs = TARSEL_INSTALL_PRIVATE_LIBDIR;

class DevelopmentFilesTest : public ::testing::Test {
protected:
    void SetUp() override { tree_ = std::make_unique<InstalledTree>(); }

    std::unique_ptr<InstalledTree> tree_;
};

// The headers a service or a module includes, by library, and nothing of
// the platform's own: what only its programs use and the manager's protocol stay
// in the source tree.
TEST_F(DevelopmentFilesTest, InstallsThePublicHeadersOfEachLibrary) {
    std::vector<std::string> expected;
    for (const char* header : {"binder/Binder.h",
                               "binder/BinderServer.h",
                               "binder/CallingPeer.h",
                               "binder/ConnectionLimits.h",
                               "binder/ExchangeDeadline.h",
                               "binder/IBinder.h",
                               "binder/IServiceManager.h",
                               "binder/Parcel.h",
                               "hardware/hardware.h",
                               "hardware/power.h",
                               "log/log.h",
                               "utils/Errors.h",
                               "utils/Export.h",
                               "utils/RefBase.h",
                               "utils/StatusText.h",
                               "utils/String16.h",
                               "utils/String8.h",
                               "utils/StrongPointer.h",
                               "utils/TextOutput.h",
                               "utils/UniqueFd.h",
                               "utils/Vector.h"})
        expected.push_back(kInclude + "/" + header);
    EXPECT_EQ(tree_->files_under("include"), expected);
}

// Each header compiles first in a file, with the installed headers alone on
// the include path and every warning an error: none needs another included
// before it, or one that is not installed. The C headers compile as C too.
TEST_F(DevelopmentFilesTest, EachHeaderCompilesOnItsOwn) {
    const std::string top = tree_->path(kInclude) + "/";
    const std::vector<std::string> headers = tree_->files_under(kInclude);
    ASSERT_FALSE(headers.empty());
    for (const std::string& file : headers) {
        const std::string header = file.substr(kInclude.size() + 1);
        std::vector<std::vector<std::string>> compilers = {
            {TARSEL_CXX_COMPILER, "-x", "c++", "-std=c++17"}};
        if (header.rfind("log/", 0) == 0 || header.rfind("hardware/", 0) == 0)
            compilers.push_back({TARSEL_C_COMPILER, "-x", "c", "-std=c11"});
        for (std::vector<std::string> command : compilers) {
            command.insert(command.end(), {"-fsyntax-only", "-Wall", "-Wextra", "-Wpedantic",
                                           "-Werror", "-I" + top, "-"});
            testsupport::RunResult compiled =
                testsupport::run_command(command, "#include <" + header + ">\n");
            EXPECT_EQ(compiled.status, 0) << command[0] << " " << header << ":\n" << compiled.err;
        }
    }
}

// The words of a command line, sorted: pkg-config implementations order
// them differently.
std::vector<std::string> sorted_words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words{std::istream_iterator<std::string>(in),
                                   std::istream_iterator<std::string>()};
    std::sort(words.begin(), words.end());
    return words;
}

// A pkg-config file for each library; each links its library from the
// private directory and gives the program a run path there, under the
// prefix the tree is read at.
TEST_F(DevelopmentFilesTest, PkgConfigPointsAtTheHeadersAndThePrivateLibraries) {
    const std::string pkgconfig = kLibDir + "/pkgconfig";
    EXPECT_EQ(tree_->files_under(pkgconfig),
              (std::vector<std::string>{
                  pkgconfig + "/tarsel-binder.pc", pkgconfig + "/tarsel-hardware.pc",
                  pkgconfig + "/tarsel-log.pc", pkgconfig + "/tarsel-utils.pc"}));
    const std::string paths = "-I" + tree_->path(kInclude) + " -L" + tree_->path(kLibs) +
                              " -Wl,-rpath," + tree_->path(kLibs);
    const std::pair<const char*, const char*> rows[] = {
        {"tarsel-binder", " -lbinder -lutils"},
        {"tarsel-utils", " -lutils"},
        {"tarsel-log", " -llog"},
        {"tarsel-hardware", " -lhardware"},
    };
    for (const auto& [package, libraries] : rows) {
        testsupport::RunResult flags = testsupport::run_command(
            {"env", "PKG_CONFIG_PATH=" + tree_->path(pkgconfig), "pkg-config",
             "--define-variable=prefix=" + tree_->prefix(), "--cflags", "--libs", package});
        EXPECT_EQ(sorted_words(flags.out), sorted_words(paths + libraries))
            << package << ": " << flags.err;
        EXPECT_EQ(flags.status, 0) << package;
    }
}

}  // namespace
}  // namespace installtree
