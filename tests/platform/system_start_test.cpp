// The daemons started by the system's service manager: readiness told on
// NOTIFY_SOCKET, and the manager serving on a listening socket handed to it
// (LISTEN_FDS), here by systemd-socket-activate.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include <testsupport/isolation.h>
#include <testsupport/process.h>
#include <testsupport/transport.h>
#include <testsupport/wait.h>
#include <utils/UniqueFd.h>

#include "platform_world.h"

using android::UniqueFd;
using namespace platform_world;

namespace {

// Generous bounds for a loaded machine: a daemon is ready within
// milliseconds.
constexpr int kWaitMs = 30000;

// The manager's socket in root's place, which the test is in its namespace.
const std::string kManagerSocket = "/run/tarsel/servicemanager";

// A datagram socket standing for the system's service manager: at a path,
// or at an abstract name (NOTIFY_SOCKET beginning with '@').
class NotifySocket {
public:
    explicit NotifySocket(bool abstract) {
        mFd.reset(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        mName = abstract ? "@tarsel-notify-test" : testsupport::temp_dir() + "/notify";
        memcpy(address.sun_path, mName.data(), mName.size());
        if (abstract)
            address.sun_path[0] = '\0';
        const socklen_t size = socklen_t(offsetof(sockaddr_un, sun_path) + mName.size());
        if (bind(mFd.get(), reinterpret_cast<sockaddr*>(&address), size) != 0)
            ADD_FAILURE() << "bind " << mName << ": " << strerror(errno);
    }

    std::string variable() const { return "NOTIFY_SOCKET=" + mName; }

    // The next datagram, or "" when none came within the bound.
    std::string next() const {
        pollfd polled{mFd.get(), POLLIN, 0};
        if (poll(&polled, 1, kWaitMs) != 1)
            return "";
        char buffer[256];
        const ssize_t n = recv(mFd.get(), buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, size_t(n)) : "";
    }

    // Whether a datagram is waiting now.
    bool waiting() const {
        pollfd polled{mFd.get(), POLLIN, 0};
        return poll(&polled, 1, 0) == 1;
    }

private:
    UniqueFd mFd;
    std::string mName;
};

// Starts a command in the background with its output in a file of the
// test's temporary directory; it dies with the test's namespace.
pid_t spawn(const std::vector<std::string>& command, const std::string& output) {
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return child;
}

// The program's command line with variables set before it.
std::vector<std::string> withEnvironment(const std::vector<std::string>& variables,
                                         const std::string& program,
                                         const std::vector<std::string>& args) {
    std::vector<std::string> command = {"env"};
    command.insert(command.end(), variables.begin(), variables.end());
    for (const std::string& word : testsupport::program_command(program, args))
        command.push_back(word);
    return command;
}

std::string serviceList() {
    testsupport::RunResult list = testsupport::run_program("service", {"list"});
    EXPECT_EQ(list.status, 0) << list.err;
    return list.out;
}

class Readiness : public ::testing::TestWithParam<bool> {};

// READY=1 comes once the manager listens: a listing made the moment it
// arrives is answered.
TEST_P(Readiness, ManagerSaysReadyOnceItListens) {
    NotifySocket notify(GetParam());
    spawn(withEnvironment({notify.variable()}, "servicemanager", {}),
          testsupport::temp_dir() + "/manager.out");
    ASSERT_EQ(notify.next(), "READY=1");
    EXPECT_EQ(serviceList(), "Found 0 services:\n");
    EXPECT_FALSE(notify.waiting()) << "more than one notification";
}

// A host's READY=1 comes once every name it serves is registered.
TEST_P(Readiness, HostSaysReadyOnceEveryNameIsRegistered) {
    startManager();
    NotifySocket notify(GetParam());
    spawn(withEnvironment({notify.variable()}, "servicehost", {"foo=x.IFoo", "bar=x.IBar"}),
          testsupport::temp_dir() + "/host.out");
    ASSERT_EQ(notify.next(), "READY=1");
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"foo", "bar"}));
}

INSTANTIATE_TEST_SUITE_P(PathOrAbstract, Readiness, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return std::string(param.param ? "Abstract" : "Path");
                         });

// Readiness that cannot be told is one line, and the daemon serves all the
// same.
TEST(ReadinessFailure, ManagerSaysSoOnceAndServes) {
    testsupport::RunResult start = testsupport::run_command(withEnvironment(
        {"NOTIFY_SOCKET=" + testsupport::temp_dir() + "/nobody"}, "servicemanager", {"--daemon"}));
    EXPECT_EQ(start.status, 0) << start.err;
    EXPECT_EQ(start.err,
              "servicemanager: cannot notify readiness: " + std::string(strerror(ENOENT)) + "\n");
    EXPECT_EQ(serviceList(), "Found 0 services:\n");
}

// Under systemd-socket-activate, which listens at the manager's address
// and starts the manager on the first connection, handing it the socket.
TEST(SocketActivation, ManagerServesOnTheSocketItIsGiven) {
    SKIP_ON_BINDER_DRIVER();
    ASSERT_EQ(mkdir("/run/tarsel", 0755), 0) << strerror(errno);
    std::vector<std::string> command = {"systemd-socket-activate", "--listen=" + kManagerSocket};
    for (const std::string& word : testsupport::program_command("servicemanager", {}))
        command.push_back(word);
    const std::string output = testsupport::temp_dir() + "/activate.out";
    const pid_t activator = spawn(command, output);
    struct stat st;
    ASSERT_TRUE(testsupport::wait_until(
        [&] { return stat(kManagerSocket.c_str(), &st) == 0 && S_ISSOCK(st.st_mode); },
        std::chrono::milliseconds(kWaitMs)))
        << kManagerSocket << " never appeared";

    // The first connection starts the manager, which answers it.
    EXPECT_EQ(serviceList(), "Found 0 services:\n");
    // Registrations on the handed socket carry their senders' credentials.
    startHost({"foo=x.IFoo"});
    EXPECT_EQ(serviceList(), "Found 1 services:\n0\tfoo: [x.IFoo]\n");
    testsupport::RunResult call = testsupport::run_program("service", {"call", "foo", "7"});
    EXPECT_EQ(call.out, "Result: Parcel(i32 7, token \"x.IFoo\")\n") << call.err;

    // The manager leaves the socket it was given where it is.
    ASSERT_EQ(kill(activator, SIGTERM), 0);
    int status = 0;
    ASSERT_EQ(waitpid(activator, &status, 0), activator);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(stat(kManagerSocket.c_str(), &st), 0) << strerror(errno);
}

// What the manager does with the variables, as a shell that sets them and
// then becomes the manager (keeping its process id) would hand them over.
struct Handover {
    const char* name;
    const char* variables;  // shell words; $$ is the manager's own pid
    const char* fd3;        // shell redirection of descriptor 3
    int status;
    const char* err;
};

class ActivationHandover : public ::testing::TestWithParam<Handover> {};

TEST_P(ActivationHandover, IsTakenOrRefusedInOneLine) {
    const Handover& handover = GetParam();
    std::string manager;
    for (const std::string& word : testsupport::program_command("servicemanager", {"--daemon"}))
        manager += " '" + word + "'";
    testsupport::RunResult run = testsupport::run_command(
        {"sh", "-c",
         std::string("export ") + handover.variables + "; exec" + manager + " " + handover.fd3});
    EXPECT_EQ(run.status, handover.status);
    EXPECT_EQ(run.err, handover.err);
    if (handover.status == 0) {
        EXPECT_EQ(serviceList(), "Found 0 services:\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ActivationHandover,
    ::testing::Values(
        // Meant for another process: the manager listens on its own.
        Handover{"OtherProcess", "LISTEN_PID=1 LISTEN_FDS=1", "3</dev/null", 0, ""},
        Handover{"NotASocket", "LISTEN_PID=$$ LISTEN_FDS=1", "3</dev/null", 1,
                 "servicemanager: the passed descriptor is not a listening Unix stream socket\n"},
        Handover{"TwoSockets", "LISTEN_PID=$$ LISTEN_FDS=2", "3</dev/null", 1,
                 "servicemanager: expected one socket from LISTEN_FDS, got '2'\n"}),
    [](const ::testing::TestParamInfo<Handover>& param) { return std::string(param.param.name); });

}  // namespace
