// Registrations: tied to the process that sends each one, limited to names
// that print as themselves, and made again by hosts when a manager returns.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include <binder/Binder.h>
#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <testsupport/case_name.h>
#include <testsupport/proc_status.h>
#include <testsupport/process.h>
#include <testsupport/transport.h>
#include <testsupport/wait.h>
#include <testsupport/wire.h>
#include <utils/String8.h>

#include "platform_world.h"

using android::IBinder;
using android::Parcel;
using android::sp;
using android::String16;
using namespace platform_world;
namespace wire = testsupport::wire;

namespace {

// A process connects and registers one binder of its own, then forks and
// exits; its child, holding the same connection, registers another binder
// of the dead parent's. Only the first is the sender's own, and it goes
// with its sender, though the connection it came on lives on.
TEST(Registration, NamesOnlyTheSendersBindersAfterForkAndExit) {
    SKIP_ON_BINDER_DRIVER();
    startManager();
    int result[2], parentGone[2];
    ASSERT_EQ(pipe(result), 0);
    ASSERT_EQ(pipe(parentGone), 0);
    const pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) {
        close(result[0]);
        close(parentGone[1]);
        const int fd = wire::connect_to(wire::manager_address());
        const int32_t own = wire::request_status(fd, registrationFrame("parents"));
        const std::vector<uint8_t> forged = registrationFrame("forged");
        if (write(result[1], &own, sizeof own) != sizeof own || fork() != 0)
            _exit(0);
        // The child sends once its parent is gone and reaped.
        char byte;
        if (read(parentGone[0], &byte, 1) != 1)
            _exit(1);
        const int32_t childs = wire::request_status(fd, forged);
        [[maybe_unused]] ssize_t ignored = write(result[1], &childs, sizeof childs);
        // Holds the connection, and so the parent's registration, until the
        // test has looked.
        ignored = read(parentGone[0], &byte, 1);
        _exit(0);
    }
    close(result[1]);
    close(parentGone[0]);
    waitpid(parent, nullptr, 0);
    const char byte = 1;
    ASSERT_EQ(write(parentGone[1], &byte, 1), 1);
    int32_t own = 1, childs = 1;
    ASSERT_EQ(read(result[0], &own, sizeof own), ssize_t(sizeof own));
    ASSERT_EQ(read(result[0], &childs, sizeof childs), ssize_t(sizeof childs));
    close(result[0]);
    EXPECT_EQ(own, android::OK);
    EXPECT_EQ(childs, android::PERMISSION_DENIED);
    EXPECT_EQ(listedNames(), std::vector<std::string>{});
    close(parentGone[1]);
}

// Forks a process that takes the id `wanted` (free now) and listens at that
// id's binder address until release (the pipe's ends) is closed. Its exit
// status: 0 when no one connected, 1 when someone did, 2 when it got
// another id.
pid_t takeProcessId(pid_t wanted, int ready, const int release[2]) {
    {
        std::ofstream last("/proc/sys/kernel/ns_last_pid");
        last << wanted - 1;
    }
    const pid_t taker = fork();
    if (taker != 0)
        return taker;
    close(release[1]);
    if (getpid() != wanted)
        _exit(2);
    const int listener = wire::listen_at(wire::process_address(wanted));
    const char byte = 1;
    if (listener < 0 || write(ready, &byte, 1) != 1)
        _exit(2);
    pollfd events[2] = {{listener, POLLIN, 0}, {release[0], POLLIN, 0}};
    while (poll(events, 2, -1) < 0 && errno == EINTR) {
    }
    _exit(events[0].revents != 0 ? 1 : 0);
}

// The registrant exits while a child of its keeps the connection: its name
// goes at once, and when its process id comes back, the name does not
// reach the process that took it.
TEST(Registration, GoesWithItsProcessAndPassesToNoneThatTakesItsId) {
    SKIP_ON_BINDER_DRIVER();
    startManager();
    int result[2], release[2];
    ASSERT_EQ(pipe(result), 0);
    ASSERT_EQ(pipe2(release, O_CLOEXEC), 0);
    const pid_t registrant = fork();
    ASSERT_GE(registrant, 0);
    if (registrant == 0) {
        close(release[1]);
        const int fd = wire::connect_to(wire::manager_address());
        const int32_t status = wire::request_status(fd, registrationFrame("mine"));
        if (write(result[1], &status, sizeof status) != sizeof status || fork() != 0)
            _exit(0);
        char byte;
        [[maybe_unused]] ssize_t ignored = read(release[0], &byte, 1);
        _exit(0);
    }
    close(result[1]);
    waitpid(registrant, nullptr, 0);
    int32_t status = 1;
    ASSERT_EQ(read(result[0], &status, sizeof status), ssize_t(sizeof status));
    close(result[0]);
    ASSERT_EQ(status, android::OK);
    EXPECT_EQ(testsupport::run_program("service", {"check", "mine"}).out,
              "Service mine: not found\n");

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t taker = takeProcessId(registrant, ready[1], release);
    ASSERT_GE(taker, 0);
    close(ready[1]);
    char byte = 0;
    const bool listening = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    testsupport::RunResult call = testsupport::run_program("service", {"call", "mine", "1"});
    close(release[1]);
    close(release[0]);
    int takerStatus = -1;
    waitpid(taker, &takerStatus, 0);
    ASSERT_TRUE(listening) << "no process took the id " << registrant;
    EXPECT_EQ(call.status, 10);
    EXPECT_EQ(call.err, "service: Service mine does not exist\n");
    EXPECT_TRUE(WIFEXITED(takerStatus) && WEXITSTATUS(takerStatus) == 0)
        << "the process with the registrant's id was called";
}

// A --stale name is listed for the manager's whole life: a host may take
// it, and once that host is gone the name is stale again, listed in its
// place and found nowhere.
TEST(Registration, AStaleNameTakenByAHostIsStaleAgainOnceTheHostIsGone) {
    startManager({"--stale", "a", "--stale", "b"});
    startHost({"a=x.IA"});
    EXPECT_EQ(testsupport::run_program("service", {"check", "a"}).out, "Service a: found\n");
    killDaemon("servicehost");
    EXPECT_TRUE(testsupport::wait_until(
        [] {
            return testsupport::run_program("service", {"check", "a"}).out ==
                   "Service a: not found\n";
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"a", "b"}));
    startHost({"a=x.IA"});
    EXPECT_EQ(testsupport::run_program("service", {"check", "a"}).out, "Service a: found\n");
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"a", "b"}));
}

std::vector<std::string> socketsInSystemPlace() {
    std::vector<std::string> names;
    DIR* place = opendir("/run/tarsel");
    if (place == nullptr)
        return names;
    while (dirent* entry = readdir(place)) {
        if (entry->d_name[0] != '.')
            names.emplace_back(entry->d_name);
    }
    closedir(place);
    std::sort(names.begin(), names.end());
    return names;
}

// A host killed before it could remove its socket leaves it in the place:
// the next daemon to listen there clears it, a host or the manager.
TEST(KilledHost, ItsSocketIsClearedByTheNextDaemon) {
    for (const char* next : {"servicehost", "servicemanager"}) {
        SCOPED_TRACE(next);
        startManager();
        startHost({"a=x.IA"});
        const std::string killed = "binder." + std::to_string(daemonPid("servicehost"));
        killDaemon("servicehost");
        ASSERT_EQ(socketsInSystemPlace(), (std::vector<std::string>{killed, "servicemanager"}));
        if (std::string(next) == "servicehost") {
            startHost({"b=x.IB"});
            const std::string own = "binder." + std::to_string(daemonPid("servicehost"));
            EXPECT_EQ(socketsInSystemPlace(), (std::vector<std::string>{own, "servicemanager"}));
            killDaemon("servicehost");
        } else {
            killDaemon("servicemanager");
            startManager();
            EXPECT_EQ(socketsInSystemPlace(), std::vector<std::string>{"servicemanager"});
        }
        killDaemon("servicemanager");
        for (const std::string& left : socketsInSystemPlace())
            unlink(("/run/tarsel/" + left).c_str());
    }
}

struct NameCase {
    const char* name;
    std::string registered;
    android::status_t status;
    // The host's line for the name (no host for an empty one: its command
    // line cannot give one).
    std::string hostError;
};

using testsupport::row_printing::operator<<;

class Names : public testing::TestWithParam<NameCase> {};

TEST_P(Names, AreRefusedWhenTheyWouldNotPrintAsThemselves) {
    startManager();
    const NameCase& c = GetParam();
    EXPECT_EQ(manager()->addService(String16(c.registered.c_str()), new android::BBinder),
              c.status);
    const std::vector<std::string> listed = c.status == android::OK
                                                ? std::vector<std::string>{c.registered}
                                                : std::vector<std::string>{};
    EXPECT_EQ(listedNames(), listed);
    if (c.hostError.empty())
        return;
    testsupport::RunResult host =
        testsupport::run_program("servicehost", {"--daemon", c.registered + "=x.I"});
    EXPECT_EQ(host.status, 1);
    EXPECT_EQ(host.err, c.hostError);
    // The host listened before it was refused; its socket went with it.
    if (!testsupport::on_binder_driver()) {
        EXPECT_EQ(socketsInSystemPlace(), std::vector<std::string>{"servicemanager"});
    }
}

const std::string kRefused = ": name not accepted (empty, too long, or with a control character)\n";
const std::string kLongest(android::service_manager_protocol::kMaxNameLength, 'n');

INSTANTIATE_TEST_SUITE_P(
    Table, Names,
    testing::Values(NameCase{"empty", "", android::BAD_VALUE, ""},
                    NameCase{"newline", "a\nb", android::BAD_VALUE,
                             "servicehost: cannot register service 'a\\x0Ab'" + kRefused},
                    NameCase{"escape sequence", "\x1b[2J", android::BAD_VALUE,
                             "servicehost: cannot register service '\\x1B[2J'" + kRefused},
                    NameCase{"tab", "a\tb", android::BAD_VALUE,
                             "servicehost: cannot register service 'a\\x09b'" + kRefused},
                    NameCase{"delete", "a\x7f", android::BAD_VALUE,
                             "servicehost: cannot register service 'a\\x7F'" + kRefused},
                    NameCase{"one unit too long", kLongest + "n", android::BAD_VALUE,
                             "servicehost: cannot register service '" + kLongest + "n'" + kRefused},
                    NameCase{"longest", kLongest, android::OK, ""},
                    NameCase{"blanks and punctuation", " a b~", android::OK, ""},
                    NameCase{"beyond ASCII", "caf\xc3\xa9.\xe2\x82\xac", android::OK, ""}),
    testsupport::described_name);

android::status_t callEcho(const sp<IBinder>& binder) {
    Parcel data, reply;
    data.writeInt32(7);
    const android::status_t status = binder->transact(5, data, &reply);
    return status == android::OK && reply.readInt32() == 5 && reply.readInt32() == 7
               ? android::OK
               : android::UNKNOWN_ERROR;
}

TEST(ManagerRestart, HostsRegisterAgainAndServeTheirClientsMeanwhile) {
    startManager();
    startHost({"a=x.IA", "b=x.IB"});
    sp<IBinder> a = checked("a");
    ASSERT_NE(a, nullptr);
    killDaemon("servicemanager");
    EXPECT_EQ(callEcho(a), android::OK);
    EXPECT_EQ(testsupport::run_program("service", {"list"}).status, 20);
    startManager();
    EXPECT_TRUE(testsupport::wait_until(
        [] {
            return android::defaultServiceManager() != nullptr &&
                   listedNames() == std::vector<std::string>{"a", "b"};
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(callEcho(a), android::OK);
    sp<IBinder> again = checked("a");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(callEcho(again), android::OK);
}

// A host that does not look while its manager restarts (held still here;
// on the driver the new manager also answers at the old one's handle)
// still finds on its next look that the new manager has none of its names.
TEST(ManagerRestart, AHostHeldStillMeanwhileRegistersAgainOnceItGoesOn) {
    startManager();
    startHost({"a=x.IA", "b=x.IB"});
    const pid_t host = testsupport::find_process("servicehost");
    ASSERT_GT(host, 0);
    ASSERT_EQ(kill(host, SIGSTOP), 0);
    killDaemon("servicemanager");
    startManager();
    EXPECT_TRUE(listedNames().empty());
    ASSERT_EQ(kill(host, SIGCONT), 0);
    EXPECT_TRUE(testsupport::wait_until(
        [] {
            return listedNames() == std::vector<std::string>{"a", "b"};
        },
        std::chrono::seconds(10)));
    sp<IBinder> again = checked("a");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(callEcho(again), android::OK);
}

}  // namespace
