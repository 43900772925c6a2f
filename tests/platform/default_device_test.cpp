// Which transport a process takes when no device is named for it: the one
// where the system's manager answers, so that a client, a host and the
// manager always meet in one registry; and why a process that cannot open
// the device finds no manager. Each test makes /dev a small one of its own
// (in its own mount namespace), with /dev/binder what the test puts there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <testsupport/daemons.h>
#include <testsupport/isolation.h>
#include <testsupport/process.h>
#include <testsupport/skip_reason.h>
#include <testsupport/transport.h>
#include <testsupport/users.h>
#include <testsupport/wait.h>
#include <utils/UniqueFd.h>

#include "platform_world.h"

using namespace platform_world;
using testsupport::kNobody;
using testsupport::RunResult;

namespace {

const std::string kListedA = "Found 1 services:\n0\ta: [x.IA]\n";
const std::string kNoManager = "service: Unable to get default service manager!";

std::string readFile(const std::string& path) {
    std::ifstream file(path);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

bool isSocket(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
}

class DefaultDevice : public testing::Test {
protected:
    // Every program started is named no device: each takes the default.
    void SetUp() override {
        if (const char* named = getenv("TARSEL_BINDER_DEVICE"); named != nullptr)
            mGiven = named;
        unsetenv("TARSEL_BINDER_DEVICE");
    }

    // Makes /dev the test's own, with its usual nodes and source (a binder
    // device, or a plain file) at /dev/binder.
    void placeAtDefault(const std::string& source) {
        const std::string dev = testsupport::temp_dir() + "/dev";
        ASSERT_EQ(mkdir(dev.c_str(), 0755), 0) << strerror(errno);
        ASSERT_EQ(mount("tmpfs", dev.c_str(), "tmpfs", 0, "mode=0755"), 0) << strerror(errno);
        for (const char* node : {"null", "zero", "full", "random", "urandom", "binder"}) {
            const std::string at = dev + "/" + node;
            const std::string from =
                std::string(node) == "binder" ? source : std::string("/dev/") + node;
            close(open(at.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
            ASSERT_EQ(mount(from.c_str(), at.c_str(), nullptr, MS_BIND, nullptr), 0)
                << from << ": " << strerror(errno);
        }
        ASSERT_EQ(mount(dev.c_str(), "/dev", nullptr, MS_BIND | MS_REC, nullptr), 0)
            << strerror(errno);
    }

    // A file at /dev/binder that is no binder device: root opens it, no
    // other user does.
    void placeNoDevice() {
        const std::string file = testsupport::temp_dir() + "/not-a-device";
        close(open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
        placeAtDefault(file);
    }

    // The device this test was given, at /dev/binder.
    void placeGivenDevice() { placeAtDefault(mGiven); }

    static RunResult list() { return testsupport::run_program("service", {"list"}); }

    static RunResult listAsNobody() {
        std::vector<std::string> command = {
            "env", "XDG_RUNTIME_DIR=" + testsupport::runtime_dir_of(kNobody)};
        for (const std::string& word : testsupport::program_command("service", {"list"}))
            command.push_back(word);
        return testsupport::run_command(testsupport::as_user(kNobody, command));
    }

    static void skipUnlessNobody() {
        if (!testsupport::can_act_as(kNobody))
            TARSEL_SKIP(kRealRoot, "uid " + std::to_string(kNobody) + " is not mapped here");
    }

    // The device the driver run gave this test; empty off the driver.
    std::string mGiven;
};

// A device that is there but does not open is said after the line, both
// when it is no binder device (root) and when its mode refuses the user.
TEST_F(DefaultDevice, ARefusedClientIsToldWhyAfterTheLine) {
    placeNoDevice();
    RunResult root = list();
    EXPECT_EQ(root.status, 20);
    // The ioctl's error is the kernel's (ENOTTY), or an emulator's.
    const std::string noDevice = kNoManager + " (/dev/binder is no binder device: ";
    EXPECT_EQ(root.err.compare(0, noDevice.size(), noDevice), 0) << root.err;
    EXPECT_EQ(root.err.find('\n'), root.err.size() - 1) << root.err;
    EXPECT_EQ(root.err.substr(root.err.size() - 2), ")\n") << root.err;
    skipUnlessNobody();
    RunResult nobody = listAsNobody();
    EXPECT_EQ(nobody.status, 20);
    EXPECT_EQ(nobody.err, kNoManager + " (cannot open /dev/binder: Permission denied)\n");
}

// Where the device does not open, the stand-in serves, and the names root's
// manager holds there stay in everyone's reach.
TEST_F(DefaultDevice, ADeviceThatDoesNotOpenLeavesTheStandInsNamesInReach) {
    placeNoDevice();
    startManager();
    startHost({"a=x.IA"});
    EXPECT_EQ(list().out, kListedA);
    skipUnlessNobody();
    RunResult nobody = listAsNobody();
    EXPECT_EQ(nobody.status, 0) << nobody.err;
    EXPECT_EQ(nobody.out, kListedA);
}

// The device came after the manager, as a module loaded while the system
// runs: every process started later still meets that manager on the
// stand-in, none goes to the empty device. (With no device at all, the
// same.)
TEST_F(DefaultDevice, AManagerOnTheStandInKeepsEveryoneThere) {
    startManager();
    if (!mGiven.empty())
        placeGivenDevice();
    startHost({"a=x.IA"});
    EXPECT_EQ(list().out, kListedA);
}

// With the device there and no manager anywhere, the manager takes the
// device, and so do the host and the client: no socket of the stand-in's.
TEST_F(DefaultDevice, TheManagerTakesTheDeviceAndEveryoneMeetsItThere) {
    if (mGiven.empty())
        GTEST_SKIP() << "needs a binder device: runs on the driver";
    placeGivenDevice();
    startManager();
    startHost({"a=x.IA"});
    EXPECT_EQ(list().out, kListedA);
    EXPECT_FALSE(isSocket("/run/tarsel/servicemanager"));
}

// A host started before any manager waits on the device, where the manager
// then comes, and registers there.
TEST_F(DefaultDevice, AHostStartedFirstWaitsOnTheDeviceForTheManager) {
    if (mGiven.empty())
        GTEST_SKIP() << "needs a binder device: runs on the driver";
    placeGivenDevice();
    const std::string said = testsupport::temp_dir() + "/host-stderr";
    std::vector<std::string> command = {"sh", "-c", "\"$@\" 2>\"$0\"", said};
    for (const std::string& word :
         testsupport::program_command("servicehost", {"--daemon", "a=x.IA"}))
        command.push_back(word);
    RunResult host;
    std::thread starting([&] { host = testsupport::run_command(command); });
    const std::string waiting = "servicehost: waiting for the service manager\n";
    EXPECT_TRUE(testsupport::wait_until([&] { return readFile(said) == waiting; },
                                        std::chrono::seconds(20)))
        << readFile(said);
    startManager();
    starting.join();
    EXPECT_EQ(host.status, 0) << host.err;
    EXPECT_EQ(list().out, kListedA);
    EXPECT_FALSE(isSocket("/run/tarsel/servicemanager"));
}

// Socket activation where the device is: the manager started by the first
// connection serves on the device, and closes each connection made to the
// socket it was given, so that a client there is not left waiting for a
// manager that never answers on it.
TEST_F(DefaultDevice, AManagerOnTheDeviceClosesEachConnectionToTheSocketItIsGiven) {
    if (mGiven.empty())
        GTEST_SKIP() << "needs a binder device: runs on the driver";
    placeGivenDevice();
    const std::string socketPath = "/run/tarsel/servicemanager";
    ASSERT_EQ(mkdir("/run/tarsel", 0755), 0) << strerror(errno);
    std::vector<std::string> command = {"systemd-socket-activate", "--listen=" + socketPath};
    for (const std::string& word : testsupport::program_command("servicemanager", {}))
        command.push_back(word);
    const pid_t activator = testsupport::spawn_command(command, [] {});
    ASSERT_TRUE(
        testsupport::wait_until([&] { return isSocket(socketPath); }, std::chrono::seconds(20)));

    for (int i = 0; i < 2; ++i) {
        const android::UniqueFd client(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        memcpy(address.sun_path, socketPath.c_str(), socketPath.size());
        ASSERT_EQ(connect(client.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << strerror(errno);
        // Closed, not left waiting: the end of the stream comes.
        pollfd closed{client.get(), POLLIN, 0};
        ASSERT_EQ(poll(&closed, 1, 20000), 1) << "connection " << i << " was left open";
        char byte;
        EXPECT_EQ(read(client.get(), &byte, 1), 0);
    }
    startHost({"a=x.IA"});
    EXPECT_EQ(list().out, kListedA);
    kill(activator, SIGTERM);
    waitpid(activator, nullptr, 0);
}

// The device came while a host served on the stand-in, and the manager was
// started again, on the device then: the host starts again and registers
// there, so that its names are where every client now looks.
TEST_F(DefaultDevice, AHostOnTheStandInFollowsItsManagerToTheDevice) {
    if (mGiven.empty())
        GTEST_SKIP() << "needs a binder device: runs on the driver";
    startManager();
    startHost({"a=x.IA"});
    const pid_t host = daemonPid("servicehost");
    placeGivenDevice();
    killDaemon("servicemanager");
    startManager();
    EXPECT_TRUE(
        testsupport::wait_until([] { return list().out == kListedA; }, std::chrono::seconds(20)))
        << list().out << list().err;
    EXPECT_EQ(daemonPid("servicehost"), host);
}

}  // namespace
