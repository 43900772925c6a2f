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
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <binder/IServiceManager.h>
#include <testsupport/daemons.h>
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
    return testsupport::spawn_command(command, [&output] {
        const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
    });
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

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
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
    EXPECT_EQ(start.err, "servicemanager: " + testsupport::manager_binding_message() +
                             "\nservicemanager: cannot notify readiness: " +
                             std::string(strerror(ENOENT)) + "\n");
    EXPECT_EQ(serviceList(), "Found 0 services:\n");
}

// Whether path is a socket.
bool isSocket(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

// Ends process pid with signal and reaps it; its wait status, or -1 when it
// was still running long after.
int endAndReap(pid_t pid, int signal) {
    if (kill(pid, signal) != 0)
        return -1;
    int status = -1;
    if (!testsupport::wait_until([&] { return waitpid(pid, &status, WNOHANG) == pid; },
                                 std::chrono::milliseconds(kWaitMs))) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return status;
}

// Starts systemd-socket-activate listening at the manager's address, which
// starts the manager on the first connection and hands it the socket; its
// pid once the socket is there.
pid_t startActivator() {
    EXPECT_EQ(mkdir("/run/tarsel", 0755), 0) << strerror(errno);
    std::vector<std::string> command = {"systemd-socket-activate", "--listen=" + kManagerSocket};
    for (const std::string& word : testsupport::program_command("servicemanager", {}))
        command.push_back(word);
    const pid_t activator = spawn(command, testsupport::temp_dir() + "/activate.out");
    EXPECT_TRUE(testsupport::wait_until([] { return isSocket(kManagerSocket); },
                                        std::chrono::milliseconds(kWaitMs)))
        << kManagerSocket << " never appeared";
    return activator;
}

TEST(SocketActivation, ManagerServesOnTheSocketItIsGiven) {
    SKIP_ON_BINDER_DRIVER();
    const pid_t activator = startActivator();
    // The first connection starts the manager, which answers it.
    EXPECT_EQ(serviceList(), "Found 0 services:\n");
    // Registrations on the handed socket carry their senders' credentials.
    startHost({"foo=x.IFoo"});
    EXPECT_EQ(serviceList(), "Found 1 services:\n0\tfoo: [x.IFoo]\n");
    testsupport::RunResult call = testsupport::run_program("service", {"call", "foo", "7"});
    EXPECT_EQ(call.out, "Result: Parcel(i32 7, token \"x.IFoo\")\n") << call.err;

    // The manager leaves the socket it was given where it is.
    const int status = endAndReap(activator, SIGTERM);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_TRUE(isSocket(kManagerSocket));
}

// The host's connection is the one that starts the manager: it was made
// before the manager could turn SO_PASSCRED on for the listener, and its
// registrations carry their credentials all the same.
TEST(SocketActivation, HostThatStartsTheManagerRegisters) {
    SKIP_ON_BINDER_DRIVER();
    startActivator();
    startHost({"foo=x.IFoo"});
    EXPECT_EQ(serviceList(), "Found 1 services:\n0\tfoo: [x.IFoo]\n");
}

// A manager that listened itself removes its socket when it stops, but not
// one that another process put at its address meanwhile, as the system's
// service manager does when its socket unit starts.
TEST(SocketRemoval, ManagerRemovesOnlyTheSocketItBound) {
    SKIP_ON_BINDER_DRIVER();
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "its own");
        const pid_t manager = spawn(testsupport::program_command("servicemanager", {}),
                                    testsupport::temp_dir() + "/manager.out");
        // Serving, so done with its socket's making.
        ASSERT_TRUE(
            testsupport::wait_until([] { return android::defaultServiceManager() != nullptr; },
                                    std::chrono::milliseconds(kWaitMs)));
        UniqueFd other;
        if (replaced) {
            ASSERT_EQ(unlink(kManagerSocket.c_str()), 0);
            other.reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            memcpy(address.sun_path, kManagerSocket.c_str(), kManagerSocket.size());
            ASSERT_EQ(bind(other.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
                << strerror(errno);
        }
        const int status = endAndReap(manager, SIGTERM);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        EXPECT_EQ(isSocket(kManagerSocket), replaced);
        unlink(kManagerSocket.c_str());
    }
}

// What a host waiting for a manager does on SIGTERM (systemctl stop) and
// SIGINT (^C): it ends at once, with its one line, and its socket goes.
class WaitingHost : public ::testing::TestWithParam<int> {};

TEST_P(WaitingHost, EndsAtOnceOnTheSignal) {
    const std::string output = testsupport::temp_dir() + "/host.out";
    const pid_t host = spawn(testsupport::program_command("servicehost", {"foo=x.IFoo"}), output);
    const std::string waiting = "servicehost: waiting for the service manager\n";
    ASSERT_TRUE(testsupport::wait_until([&] { return readFile(output) == waiting; },
                                        std::chrono::milliseconds(kWaitMs)))
        << readFile(output);
    const auto signalled = std::chrono::steady_clock::now();
    const int status = endAndReap(host, GetParam());
    // Far above the milliseconds it takes; far below the look for a manager
    // going on until the system's service manager kills it.
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, std::chrono::seconds(2));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(readFile(output), waiting);
    EXPECT_FALSE(isSocket("/run/tarsel/binder." + std::to_string(host)));
}

// Runs command with its standard error in a file that JOURNAL_STREAM
// names, as systemd connects a unit's standard error to the journal; the
// exit status, and what reached the file in *written.
int runJournalled(const std::vector<std::string>& command, std::string* written) {
    const std::string path = testsupport::temp_dir() + "/journal";
    const UniqueFd stream(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    struct stat st;
    if (!stream.valid() || fstat(stream.get(), &st) != 0)
        return -1;
    const std::string named = std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
    const pid_t child = testsupport::spawn_command(command, [&] {
        dup2(stream.get(), STDERR_FILENO);
        setenv("JOURNAL_STREAM", named.c_str(), 1);
    });
    int status = -1;
    waitpid(child, &status, 0);
    *written = readFile(path);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct JournalCase {
    const char* name;
    std::vector<std::string> variables;
    const char* program;
    std::vector<std::string> args;
    bool hostOfA;  // a manager and a host of "a" run first
    int status;
    std::string lines;
};

class JournalLines : public ::testing::TestWithParam<JournalCase> {};

// On the journal's stream each line carries its priority, and not the
// program's name, which the journal shows already.
TEST_P(JournalLines, CarryTheirPriority) {
    const JournalCase& c = GetParam();
    if (c.hostOfA) {
        startManager();
        startHost({"a=x.IA"});
    }
    std::string written;
    EXPECT_EQ(runJournalled(withEnvironment(c.variables, c.program, c.args), &written), c.status);
    EXPECT_EQ(written, c.lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, JournalLines,
    ::testing::Values(
        JournalCase{"UsageError",
                    {},
                    "servicehost",
                    {},
                    false,
                    2,
                    "<3>no service given (want NAME=DESCRIPTOR[:echo|fail|nodesc]...)\n"},
        JournalCase{"Refusal",
                    {},
                    "servicehost",
                    {"--daemon", "a=x.IA"},
                    true,
                    1,
                    "<3>service 'a' is already registered\n"},
        JournalCase{"FailedNotification",
                    {"NOTIFY_SOCKET=/run/nobody"},
                    "servicemanager",
                    {"--daemon"},
                    false,
                    0,
                    "<6>" + testsupport::manager_binding_message() +
                        "\n<4>cannot notify readiness: " + std::string(strerror(ENOENT)) + "\n"}),
    [](const ::testing::TestParamInfo<JournalCase>& param) {
        return std::string(param.param.name);
    });

INSTANTIATE_TEST_SUITE_P(Signals, WaitingHost, ::testing::Values(SIGTERM, SIGINT),
                         [](const ::testing::TestParamInfo<int>& param) {
                             return std::string(param.param == SIGTERM ? "Term" : "Int");
                         });

// What the manager does with the variables, as a shell that sets them and
// then becomes the manager (keeping its process id) would hand them over.
struct Handover {
    const char* name;
    const char* variables;  // shell words; $$ is the manager's own pid
    const char* fd3;        // shell redirection of descriptor 3
    int status;
    const char* err;  // a refusal's line; none for a manager that starts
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
    // A manager that starts says how it binds names.
    EXPECT_EQ(run.err, handover.status == 0
                           ? "servicemanager: " + testsupport::manager_binding_message() + "\n"
                           : handover.err);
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
