// The manager binds each name to the process that registered it, by the
// kernel's process descriptor of a connection's peer (SO_PEERPIDFD, Linux
// 6.5) or, on older kernels, by the peer's id and start time: each way
// here, the older one under no_peer_pidfd, which makes this kernel one
// without the option. A process that takes a dead registrant's id is never
// taken for it.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <binder/IBinder.h>
#include <testsupport/daemons.h>
#include <testsupport/process.h>
#include <testsupport/skip_reason.h>
#include <testsupport/users.h>
#include <testsupport/wait.h>
#include <testsupport/wire.h>
#include <utils/Errors.h>

#include "platform_world.h"

using namespace platform_world;
namespace wire = testsupport::wire;

namespace {

struct Binding {
    const char* name;
    bool olderKernel;  // under no_peer_pidfd
};

class ProcessBinding : public ::testing::TestWithParam<Binding> {
protected:
    void SetUp() override {
        if (!GetParam().olderKernel && !testsupport::kernel_gives_peer_descriptors())
            TARSEL_SKIP(kPeerPidfdKernel, "this kernel has no SO_PEERPIDFD");
    }

    std::vector<std::string> wrapper() const {
        if (!GetParam().olderKernel)
            return {};
        return {testsupport::program_path("no_peer_pidfd")};
    }
};

TEST_P(ProcessBinding, ManagerSaysOnceHowItBindsNames) {
    std::vector<std::string> command = wrapper();
    for (const std::string& word : testsupport::program_command("servicemanager", {"--daemon"}))
        command.push_back(word);
    const testsupport::RunResult run = testsupport::run_command(command);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "servicemanager: " +
                           testsupport::manager_binding_message(!GetParam().olderKernel) + "\n");
}

// A host registers, and its names go when it is killed.
TEST_P(ProcessBinding, NamesLiveAsLongAsTheirHost) {
    startManager({}, wrapper());
    startHost({"a=x.IA", "b=x.IB"});
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"a", "b"}));
    killDaemon("servicehost");
    EXPECT_TRUE(
        testsupport::wait_until([] { return listedNames().empty(); }, std::chrono::seconds(10)));
}

// A process connects, is accepted, and exits, leaving the connection to
// its child; the child makes a process that takes the connector's id, and
// that process registers on the connection, its sender's id the
// connector's. It is refused: the connector is gone, whoever has its id.
TEST_P(ProcessBinding, ProcessThatTookTheConnectorsIdIsRefused) {
    startManager({}, wrapper());
    int result[2], go[2];
    ASSERT_EQ(pipe(result), 0);
    ASSERT_EQ(pipe(go), 0);
    const pid_t connector = fork();
    ASSERT_GE(connector, 0);
    if (connector == 0) {
        close(result[0]);
        close(go[1]);
        const pid_t id = getpid();
        const int fd = wire::connect_to(wire::manager_address());
        // Answered, so accepted while the connector lives.
        const int32_t ping =
            request(fd, wire::request_frame(0, android::IBinder::PING_TRANSACTION, {}));
        if (ping != android::OK || fork() != 0)
            _exit(ping == android::OK ? 0 : 1);
        char byte;
        if (read(go[0], &byte, 1) != 1)
            _exit(1);
        // Past the clock tick in which the connector started, as any
        // process that takes an id after a whole round of ids would be.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        {
            std::ofstream last("/proc/sys/kernel/ns_last_pid");
            last << id - 1;
        }
        const pid_t taker = fork();
        if (taker == 0) {
            const int32_t status = getpid() == id ? request(fd, registration("taken")) : 2;
            [[maybe_unused]] ssize_t ignored = write(result[1], &status, sizeof status);
            _exit(0);
        }
        waitpid(taker, nullptr, 0);
        _exit(0);
    }
    close(result[1]);
    close(go[0]);
    int status = -1;
    ASSERT_EQ(waitpid(connector, &status, 0), connector);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the ping was not answered";
    const char byte = 1;
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    close(go[1]);
    int32_t registered = 1;
    ASSERT_EQ(read(result[0], &registered, sizeof registered), ssize_t(sizeof registered));
    close(result[0]);
    ASSERT_NE(registered, 2) << "no process took the connector's id";
    EXPECT_EQ(registered, android::PERMISSION_DENIED);
    EXPECT_EQ(listedNames(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Kernels, ProcessBinding,
                         ::testing::Values(Binding{"PeerDescriptor", false},
                                           Binding{"IdAndStart", true}),
                         [](const ::testing::TestParamInfo<Binding>& param) {
                             return std::string(param.param.name);
                         });

// A manager whose /proc shows only the processes it could trace, as
// systemd's ProtectProc=invisible mounts it, on a kernel without
// SO_PEERPIDFD: root with no capability and not in group 0 (to which such a
// /proc shows every process). It cannot read the start of another user's
// host, and refuses it in a line that says why.
TEST(HiddenProcess, IsRefusedWithTheReason) {
    using testsupport::kNobody;
    if (!testsupport::can_act_as(kNobody))
        TARSEL_SKIP(kRealRoot, "uid " + std::to_string(kNobody) + " is not mapped here");
    const std::string host = testsupport::program_path("servicehost");
    if (testsupport::in_child_as(kNobody, [&] { return access(host.c_str(), X_OK) == 0; }) != 1)
        TARSEL_SKIP(kReachableBuild, "uid " + std::to_string(kNobody) + " cannot run " + host);
    ASSERT_EQ(mount("proc", "/proc", "proc", 0, "hidepid=invisible"), 0) << strerror(errno);
    startManager({"--allow-uid", std::to_string(kNobody)},
                 {testsupport::program_path("no_peer_pidfd"), "setpriv", "--bounding-set=-all",
                  "--inh-caps=-all", "--regid=" + std::to_string(kNobody), "--clear-groups"});
    std::vector<std::string> command = {"env",
                                        "XDG_RUNTIME_DIR=" + testsupport::runtime_dir_of(kNobody)};
    for (const std::string& word :
         testsupport::program_command("servicehost", {"--daemon", "camera=x.ICamera"}))
        command.push_back(word);
    const testsupport::RunResult run =
        testsupport::run_command(testsupport::as_user(kNobody, command));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "servicehost: cannot register service 'camera': the service manager cannot see this "
              "process in its /proc, which it needs on a kernel without SO_PEERPIDFD (before "
              "Linux 6.5)\n");
    EXPECT_EQ(listedNames(), std::vector<std::string>{});
}

}  // namespace
