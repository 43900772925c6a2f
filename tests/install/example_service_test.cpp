// The example service (examples/adder), built out of the source tree
// against an installed tree's development files, by CMake's package and by
// pkg-config, then run against the tree's own service manager and called
// with the tree's own tool.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <testsupport/case_name.h>
#include <testsupport/isolation.h>
#include <testsupport/process.h>
#include <testsupport/wait.h>

#include "installed_tree.h"

namespace installtree {
namespace {

using testsupport::RunResult;

const std::string kExample = TARSEL_EXAMPLES_DIR "/adder";
const std::string kTool = std::string(TARSEL_INSTALL_BINDIR) + "/" + TARSEL_SERVICE_NAME;
const std::string kManager = std::string(TARSEL_INSTALL_SBINDIR) + "/servicemanager";

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// How the example is built: into `build`, against the tree at `prefix`;
// the program's path.
using BuildWay = std::string (*)(const std::string& prefix, const std::string& build);

RunResult must_run(const std::vector<std::string>& command) {
    RunResult result = testsupport::run_command(command);
    EXPECT_EQ(result.status, 0) << command[0] << " " << command[1] << ":\n"
                                << result.out << result.err;
    return result;
}

// As examples/adder/CMakeLists.txt says: find_package(Tarsel), with the
// tree's prefix on CMAKE_PREFIX_PATH.
std::string built_with_cmake(const std::string& prefix, const std::string& build) {
    must_run({TARSEL_CMAKE, "-S", kExample, "-B", build, "-DCMAKE_PREFIX_PATH=" + prefix,
              "-DCMAKE_CXX_COMPILER=" TARSEL_CXX_COMPILER,
              "-DCMAKE_CXX_FLAGS=" TARSEL_EXAMPLE_FLAGS});
    must_run({TARSEL_CMAKE, "--build", build});
    return build + "/adder_host";
}

// One compiler line with what pkg-config gives for tarsel-binder, the
// staged tree's prefix given as pkg-config reads one.
std::string built_with_pkg_config(const std::string& prefix, const std::string& build) {
    const std::string program = build + "/adder_host";
    must_run({"mkdir", "-p", build});
    must_run({"env", "PKG_CONFIG_PATH=" + prefix + "/" + TARSEL_INSTALL_LIBDIR + "/pkgconfig", "sh",
              "-c",
              "exec \"$1\" -std=c++17 $5 -o \"$2\" \"$3\"/Adder.cpp \"$3\"/adder_host.cpp "
              "$(pkg-config --define-variable=prefix=\"$4\" --cflags --libs tarsel-binder)",
              "sh", TARSEL_CXX_COMPILER, program, kExample, prefix, TARSEL_EXAMPLE_FLAGS});
    return program;
}

struct Way {
    const char* name;
    BuildWay build;
};

class ExampleServiceTest : public ::testing::TestWithParam<Way> {
protected:
    void SetUp() override {
        tree_ = std::make_unique<InstalledTree>();
        scratch_ = testsupport::temp_dir() + "/example-XXXXXX";
        ASSERT_NE(mkdtemp(&scratch_[0]), nullptr);
    }
    void TearDown() override {
        if (host_ > 0) {
            kill(host_, SIGKILL);
            waitpid(host_, nullptr, 0);
        }
        testsupport::run_command({"rm", "-rf", scratch_});
    }

    bool listed(const std::string& name) {
        return tree_->run(kTool, {"check", name}).out == "Service " + name + ": found\n";
    }

    std::unique_ptr<InstalledTree> tree_;
    std::string scratch_;
    pid_t host_ = -1;
};

struct Call {
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status;
};

TEST_P(ExampleServiceTest, BuildsAgainstTheInstalledTreeAndAnswersServiceCall) {
    const std::string host = GetParam().build(tree_->prefix(), scratch_ + "/build");
    if (HasFailure())
        return;
    // It runs from where it was built with no environment: its run path
    // finds the tree's private libraries.
    RunResult manager = tree_->run(kManager, {"--daemon"});
    ASSERT_EQ(manager.status, 0) << manager.err;
    const std::string output = scratch_ + "/host.out";
    host_ = testsupport::spawn_command({"env", "-i", host}, [&output] {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
    });
    ASSERT_TRUE(testsupport::wait_until([&] { return listed("adder"); }, std::chrono::seconds(30)))
        << read_file(output);
    EXPECT_EQ(read_file(output), "adder_host: serving adder\n");

    RunResult list = tree_->run(kTool, {"list"});
    EXPECT_EQ(list.out, "Found 1 services:\n0\tadder: [tarsel.example.IAdder]\n");
    const Call calls[] = {
        {{"1", "i32", "2", "i32", "3"}, "Result: Parcel(i32 5)\n", "", 0},
        {{"1", "i32", "-7", "i32", "3"}, "Result: Parcel(i32 -4)\n", "", 0},
        {{"1", "i32", "2147483647", "i32", "1"}, "Result: Parcel(i32 -2147483648)\n", "", 0},
        // A missing operand, one of another type, a code the adder does
        // not know: each the service's own status.
        {{"1", "i32", "2"},
         "Result: Parcel()\n",
         "service: Transaction failed with status -61 (NOT_ENOUGH_DATA)\n",
         10},
        {{"1", "s16", "2", "i32", "3"},
         "Result: Parcel()\n",
         "service: Transaction failed with status -2147483647 (BAD_TYPE)\n",
         10},
        {{"2", "i32", "2", "i32", "3"},
         "Result: Parcel()\n",
         "service: Transaction failed with status -74 (UNKNOWN_TRANSACTION)\n",
         10},
    };
    for (const Call& call : calls) {
        std::vector<std::string> args = {"call", "adder"};
        args.insert(args.end(), call.args.begin(), call.args.end());
        RunResult run = tree_->run(kTool, args);
        EXPECT_EQ(run.out, call.out) << args[2] << " " << args[3];
        EXPECT_EQ(run.err, call.err) << args[2] << " " << args[3];
        EXPECT_EQ(run.status, call.status) << args[2] << " " << args[3];
    }

    // SIGTERM ends it with status 0, and its name goes with it.
    ASSERT_EQ(kill(host_, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(host_, &status, 0), host_);
    host_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_TRUE(
        testsupport::wait_until([&] { return !listed("adder"); }, std::chrono::seconds(30)));
}

INSTANTIATE_TEST_SUITE_P(Ways, ExampleServiceTest,
                         ::testing::Values(Way{"CMakePackage", built_with_cmake},
                                           Way{"PkgConfig", built_with_pkg_config}),
                         testsupport::case_name);

}  // namespace
}  // namespace installtree
