// What another local user (nobody) can do to root's service manager and
// hosts: take no address, pose as no daemon, register nothing unless
// admitted.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <binder/Binder.h>
#include <binder/BinderServer.h>
#include <binder/ConnectionLimits.h>
#include <binder/ExchangeDeadline.h>
#include <binder/IServiceManager.h>
#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <testsupport/case_name.h>
#include <testsupport/daemons.h>
#include <testsupport/flood.h>
#include <testsupport/isolation.h>
#include <testsupport/proc_status.h>
#include <testsupport/process.h>
#include <testsupport/skip_reason.h>
#include <testsupport/transport.h>
#include <testsupport/users.h>
#include <testsupport/wait.h>
#include <testsupport/wire.h>
#include <utils/UniqueFd.h>

#include "TransactionRecord.h"
#include "platform_world.h"

using namespace platform_world;
using testsupport::kNobody;
using testsupport::RunResult;

namespace {

class OtherUser : public testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::can_act_as(kNobody))
            TARSEL_SKIP(kRealRoot, "uid " + std::to_string(kNobody) + " is not mapped here");
        const std::string program = testsupport::program_path("servicehost");
        const int runnable = testsupport::in_child_as(
            kNobody, [&program] { return access(program.c_str(), X_OK) == 0 ? 1 : 0; });
        if (runnable != 1) {
            TARSEL_SKIP(kReachableBuild,
                        "uid " + std::to_string(kNobody) + " cannot run " + program);
        }
    }

    // A program run as nobody, its daemons' sockets in nobody's own place.
    RunResult runAsNobody(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> command = {
            "env", "XDG_RUNTIME_DIR=" + testsupport::runtime_dir_of(kNobody)};
        for (const std::string& word : testsupport::program_command(program, args))
            command.push_back(word);
        return testsupport::run_command(testsupport::as_user(kNobody, command));
    }

    // Whether nobody could listen at path (refused as EACCES when free,
    // EADDRINUSE when a socket is there).
    static bool nobodyListensAt(const std::string& path) {
        return testsupport::in_child_as(kNobody, [&path] {
                   return testsupport::wire::listen_at(path) >= 0 ? 1 : 0;
               }) != 0;
    }
    // errno of nobody's attempt to remove path, 0 when it could.
    static int nobodyRemoves(const std::string& path) {
        return testsupport::in_child_as(kNobody,
                                        [&path] { return unlink(path.c_str()) == 0 ? 0 : errno; });
    }
};

TEST_F(OtherUser, CannotTakeTheManagersAddressWhileItIsDown) {
    SKIP_ON_BINDER_DRIVER();
    startManager();
    killDaemon("servicemanager");
    const std::string address = testsupport::wire::manager_address();
    // The dead manager's socket is still there; nobody can neither bind
    // beside it nor remove it.
    EXPECT_FALSE(nobodyListensAt(address));
    EXPECT_EQ(nobodyRemoves(address), EACCES);
    EXPECT_FALSE(nobodyListensAt(testsupport::wire::process_address(getpid() + 1)));
    startManager();
    startHost({"a=x.IA"});
    EXPECT_EQ(listedNames(), std::vector<std::string>{"a"});
}

TEST_F(OtherUser, CannotRemoveOrTakeTheSocketsOfServingDaemons) {
    SKIP_ON_BINDER_DRIVER();
    startManager();
    startHost({"a=x.IA"});
    const pid_t host = daemonPid("servicehost");
    ASSERT_GT(host, 0);
    for (const std::string& address :
         {testsupport::wire::manager_address(), testsupport::wire::process_address(host)}) {
        EXPECT_EQ(nobodyRemoves(address), EACCES) << address;
        EXPECT_FALSE(nobodyListensAt(address)) << address;
    }
    EXPECT_EQ(listedNames(), std::vector<std::string>{"a"});
}

TEST_F(OtherUser, ImpostorManagerInItsOwnPlaceIsNotRootsManager) {
    RunResult impostor = runAsNobody("servicemanager", {"--daemon"});
    ASSERT_EQ(impostor.status, 0) << impostor.err;
    // nobody's own clients do reach it...
    RunResult mine = runAsNobody("service", {"list"});
    EXPECT_EQ(mine.status, 0) << mine.err;
    EXPECT_EQ(mine.out, "Found 0 services:\n");
    // ...root's never look there.
    RunResult roots = testsupport::run_program("service", {"list"});
    EXPECT_EQ(roots.status, 20);
    EXPECT_EQ(roots.err, "service: Unable to get default service manager!\n");
}

// Whoever answers at the manager's address must be root or the client's own
// user; any other answer counts as no manager at all.
TEST_F(OtherUser, AManagerSocketServedByAnotherUserIsNotUsed) {
    SKIP_ON_BINDER_DRIVER();
    mkdir("/run/tarsel", 0755);
    const android::UniqueFd bound(testsupport::wire::bind_to(testsupport::wire::manager_address()));
    ASSERT_TRUE(bound.valid()) << strerror(errno);
    const int fd = bound.get();
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // The connection's credentials are those of whoever called listen().
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[0]);
        if (setresgid(kNobody, kNobody, kNobody) != 0 ||
            setresuid(kNobody, kNobody, kNobody) != 0 || listen(fd, 8) != 0) {
            _exit(1);
        }
        const char byte = 1;
        if (write(ready[1], &byte, 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    RunResult list = testsupport::run_program("service", {"list"});
    EXPECT_EQ(list.status, 20);
    EXPECT_EQ(list.err, "service: Unable to get default service manager!\n");
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
}

TEST_F(OtherUser, WithoutARuntimeDirectoryDaemonsRefuseToStart) {
    SKIP_ON_BINDER_DRIVER();
    // Neither XDG_RUNTIME_DIR nor /run/user/65534: no place of nobody's own,
    // and no falling back to a shared one.
    for (const char* program : {"servicemanager", "servicehost"}) {
        std::vector<std::string> command = {"env", "-u", "XDG_RUNTIME_DIR"};
        for (const std::string& word : testsupport::program_command(program, {"--daemon", "a=x"}))
            command.push_back(word);
        if (std::string(program) == "servicemanager")
            command.pop_back();
        RunResult run = testsupport::run_command(testsupport::as_user(kNobody, command));
        EXPECT_EQ(run.status, 1) << program;
        EXPECT_EQ(run.err, std::string(program) +
                               ": cannot listen: no runtime directory: set XDG_RUNTIME_DIR or "
                               "create /run/user/65534\n");
    }
}

// Root's sockets take their mode at bind, whatever umask root's daemons
// inherit: other users can still connect.
TEST_F(OtherUser, ReachesRootsDaemonsStartedUnderAStrictUmask) {
    SKIP_ON_BINDER_DRIVER();
    std::string start = "umask 077";
    for (const auto& [program, args] :
         {std::pair<std::string, std::vector<std::string>>{"servicemanager", {"--daemon"}},
          {"servicehost", {"--daemon", "a=x.IA"}}}) {
        start += " &&";
        for (const std::string& word : testsupport::program_command(program, args))
            start += " '" + word + "'";
    }
    RunResult started = testsupport::run_command({"sh", "-c", start});
    ASSERT_EQ(started.status, 0) << started.err;
    struct stat st;
    ASSERT_EQ(stat("/run/tarsel", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    ASSERT_EQ(stat(testsupport::wire::manager_address().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0666u);
    RunResult call = runAsNobody("service", {"call", "a", "7"});
    EXPECT_EQ(call.status, 0) << call.err;
    EXPECT_EQ(call.out, "Result: Parcel(i32 7, token \"x.IA\")\n");
}

// However much another user sends, root's host records no more than its
// limit, and says so once.
TEST_F(OtherUser, CannotMakeTheRecordOutgrowItsLimit) {
    constexpr off_t kLimit = android::TransactionRecord::kLimit;
    startManager();
    const std::string record = testsupport::temp_dir() + "/record";
    const std::string errors = testsupport::temp_dir() + "/host-errors";
    // In the foreground, its standard error in a file.
    std::vector<std::string> words =
        testsupport::program_command("servicehost", {"--record", record, "r=x.IR"});
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t host = fork();
    ASSERT_GE(host, 0);
    if (host == 0) {
        const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (err < 0 || dup2(err, STDERR_FILENO) < 0)
            _exit(127);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    RunResult check;
    testsupport::wait_until(
        [&] {
            check = testsupport::run_program("service", {"check", "r"});
            return check.out == "Service r: found\n";
        },
        std::chrono::seconds(5));
    ASSERT_EQ(check.out, "Service r: found\n") << check.err;
    // Each call prints as some 300 KB: every unit of its string is
    // written as an escape.
    std::string wide;
    for (int i = 0; i < 50000; ++i)
        wide += "\u00e9";
    for (int i = 0; i < 40; ++i) {
        RunResult call = runAsNobody("service", {"call", "r", "1", "s16", wide});
        ASSERT_EQ(call.status, 0) << call.err;
    }
    kill(host, SIGTERM);
    int status = 0;
    waitpid(host, &status, 0);
    struct stat st;
    ASSERT_EQ(stat(record.c_str(), &st), 0);
    EXPECT_LE(st.st_size, kLimit);
    EXPECT_GT(st.st_size, kLimit - 1024 * 1024);
    std::ifstream in(errors);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "servicehost: " + record +
                        " holds all it may (8388608 bytes): no more transactions are recorded\n");
}

struct Registration {
    const char* name;
    std::vector<std::string> managerArguments;
    const char* registered;
    int status;
    std::string error;
    std::vector<std::string> listed;
};

using testsupport::row_printing::operator<<;

class RegistrationByOtherUser : public OtherUser,
                                public testing::WithParamInterface<Registration> {};

TEST_P(RegistrationByOtherUser, IsRefusedUnlessAdmitted) {
    startManager(GetParam().managerArguments);
    startHost({"a=x.IA"});
    RunResult host =
        runAsNobody("servicehost", {"--daemon", std::string(GetParam().registered) + "=x.INobody"});
    EXPECT_EQ(host.status, GetParam().status);
    EXPECT_EQ(host.err, GetParam().error);
    EXPECT_EQ(listedNames(), GetParam().listed);
    // Root's service keeps its name: calls for it still reach root's host.
    RunResult check = testsupport::run_program("service", {"call", "a", "1"});
    EXPECT_EQ(check.status, 0) << check.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegistrationByOtherUser,
    testing::Values(
        Registration{"a taken name",
                     {},
                     "a",
                     1,
                     "servicehost: cannot register service 'a': permission denied\n",
                     {"a"}},
        Registration{"a free name",
                     {},
                     "camera",
                     1,
                     "servicehost: cannot register service 'camera': permission denied\n",
                     {"a"}},
        Registration{
            "a free name, admitted", {"--allow-uid", "65534"}, "camera", 0, "", {"a", "camera"}},
        Registration{"a taken name, admitted",
                     {"--allow-uid", "65534"},
                     "a",
                     1,
                     "servicehost: service 'a' is already registered\n",
                     {"a"}},
        Registration{"a free name, another user admitted",
                     {"--allow-uid", "1000"},
                     "camera",
                     1,
                     "servicehost: cannot register service 'camera': permission denied\n",
                     {"a"}}),
    testsupport::described_name);

namespace registry {

namespace protocol = android::service_manager_protocol;
namespace wire = testsupport::wire;

std::string nameOf(size_t index, size_t length) {
    std::string name = "n" + std::to_string(index);
    name.resize(std::max(length, name.size()), 'x');
    return name;
}

// Whether the project's programs run through an emulator.
// Whether a daemon's resident size is its own: under an emulator it would be
// the emulator's, and a sanitizer's shadow memory multiplies it.
bool sizesAreTheDaemons() {
#ifdef TARSEL_SANITIZED
    return false;
#else
    return testsupport::program_command("servicemanager", {}).front() ==
           testsupport::program_path("servicemanager");
#endif
}

struct Cap {
    const char* what;
    size_t nameLength;
    size_t accepted;  // of more attempts than any limit allows
};

void PrintTo(const Cap& c, std::ostream* os) {
    *os << c.what;
}

class RegistrantCaps : public OtherUser, public testing::WithParamInterface<Cap> {};

// An admitted user registers far more than it may: the manager takes up to
// its limit, refuses the rest with the limit's status, stays small and goes
// on serving its owner, whose own names are not counted.
TEST_P(RegistrantCaps, RefuseAnAdmittedUserPastItsLimit) {
    const Cap& c = GetParam();
    startManager({"--allow-uid", std::to_string(kNobody)});
    startHost({"a=x.IA"});
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const int done = testsupport::in_child_as(kNobody, [&] {
        const int fd = wire::connect_to(wire::manager_address());
        int32_t counts[3] = {0, 0, 0};  // accepted, refused past the limit, other
        for (size_t i = 0; i < 20000; ++i) {
            const int32_t status =
                wire::request_status(fd, registrationFrame(nameOf(i, c.nameLength)));
            ++counts[status == android::OK ? 0 : status == protocol::kOverLimit ? 1 : 2];
        }
        return write(report[1], counts, sizeof counts) == sizeof counts ? 0 : 1;
    });
    close(report[1]);
    int32_t counts[3] = {-1, -1, -1};
    ASSERT_EQ(read(report[0], counts, sizeof counts), ssize_t(sizeof counts));
    close(report[0]);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(size_t(counts[0]), c.accepted);
    EXPECT_EQ(size_t(counts[1]), 20000 - c.accepted);
    EXPECT_EQ(counts[2], 0);
    if (sizesAreTheDaemons()) {
        const testsupport::ResidentSize size =
            testsupport::resident_size(testsupport::find_process("servicemanager"));
        EXPECT_GT(size.peak_kib, 0u);
        EXPECT_LT(size.peak_kib, 64u * 1024);
    }
    RunResult check = testsupport::run_program("service", {"call", "a", "1"});
    EXPECT_EQ(check.status, 0) << check.err;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RegistrantCaps,
    testing::Values(Cap{"short names, as many as allowed", 0, protocol::kMaxNamesPerUser},
                    Cap{"longest names, as much text as allowed", protocol::kMaxNameLength,
                        protocol::kMaxNameBytesPerUser /
                            (protocol::kMaxNameLength * sizeof(char16_t))}),
    testsupport::described_name);

// The host of a user past its limit says so in one line.
TEST_F(OtherUser, AHostPastItsUsersLimitSaysSo) {
    startManager({"--allow-uid", std::to_string(kNobody)});
    std::vector<std::string> arguments = {"--daemon"};
    for (size_t i = 0; i <= protocol::kMaxNamesPerUser; ++i)
        arguments.push_back(nameOf(i, 0) + "=x.I");
    RunResult host = runAsNobody("servicehost", arguments);
    EXPECT_EQ(host.status, 1);
    EXPECT_EQ(host.err,
              "servicehost: cannot register service '" + nameOf(protocol::kMaxNamesPerUser, 0) +
                  "': this user holds as many names as it may (" +
                  std::to_string(protocol::kMaxNamesPerUser) + ", or " +
                  std::to_string(protocol::kMaxNameBytesPerUser / 1024) + " KiB of names)\n");
}

// Another user asks for the last page of 100,000 names on every connection
// it may have, again and again: each page costs the manager no more than
// the first would, and the owner's check is still answered at once.
TEST_F(OtherUser, LastPagesOfALargeRegistryKeepTheOwnerServed) {
    startManager();
    constexpr size_t kNames = 100000;
    const testsupport::RunResult hosted = testsupport::host_services(
        0, kNames, [](size_t i) { return "s" + std::to_string(i) + "=x.I"; });
    ASSERT_EQ(hosted.status, 0) << hosted.err;
    // The best of a few checks, so that a moment of a busy machine is not
    // taken for the manager's.
    const auto bestCheck = [] {
        auto best = std::chrono::steady_clock::duration::max();
        for (int i = 0; i < 5; ++i) {
            const auto start = std::chrono::steady_clock::now();
            RunResult check = testsupport::run_program("service", {"check", "s0"});
            best = std::min(best, std::chrono::steady_clock::now() - start);
            EXPECT_EQ(check.out, "Service s0: found\n");
        }
        return best;
    };
    // Beside the flood, against the same check without it: starting the tool
    // alone takes longer under an emulator or on a loaded machine.
    const auto idle = bestCheck();
    int ready[2], stop[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe2(stop, O_CLOEXEC), 0);
    int flooded = -1;
    std::thread flood([&] {
        flooded = testsupport::in_child_as(kNobody, [&] {
            close(stop[1]);
            // Names are numbered from 1 as registered: after the one
            // before the last comes the last page.
            const std::vector<uint8_t> last = wire::list_page_request(kNames - 1);
            std::vector<pollfd> polled = {{stop[0], POLLIN, 0}};
            // Every connection the user may have.
            for (size_t i = 0; i < android::ConnectionLimits{}.connectionsPerUser; ++i) {
                const int fd = wire::connect_to(wire::manager_address());
                if (fd < 0 || wire::request_status(fd, last) != android::OK)
                    return 1;
                polled.push_back({fd, POLLIN, 0});
            }
            const char byte = 1;
            if (write(ready[1], &byte, 1) != 1)
                return 1;
            for (size_t i = 1; i < polled.size(); ++i)
                wire::send_all(polled[i].fd, last);
            for (;;) {
                if (poll(polled.data(), polled.size(), -1) < 0)
                    continue;
                if (polled[0].revents != 0)
                    return 0;
                for (size_t i = 1; i < polled.size(); ++i) {
                    if (polled[i].revents == 0)
                        continue;
                    // The reply whole, then the same question again.
                    if (wire::read_reply_status(polled[i].fd) == wire::kNoReply)
                        return 1;
                    wire::send_all(polled[i].fd, last);
                }
            }
        });
        // Ends the wait below when the flood never started.
        close(ready[1]);
    });
    char byte = 0;
    const bool flooding = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    const auto best = flooding ? bestCheck() : std::chrono::steady_clock::duration::max();
    close(stop[1]);
    flood.join();
    close(stop[0]);
    ASSERT_TRUE(flooding) << "the flood could not start";
    EXPECT_EQ(flooded, 0);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(best - idle).count(), 100)
        << "milliseconds the owner's best check took beyond its best without the flood ("
        << std::chrono::duration_cast<std::chrono::milliseconds>(idle).count() << " ms)";
}

// A host in the foreground as user, its standard error in a file of the
// test's, ended with the test.
class ForegroundHost {
public:
    ForegroundHost(uid_t user, const std::vector<std::string>& services, const std::string& said)
        : mSaid(said) {
        std::vector<std::string> command = testsupport::program_command("servicehost", services);
        if (user != 0) {
            command.insert(command.begin(),
                           {"env", "XDG_RUNTIME_DIR=" + testsupport::runtime_dir_of(user)});
            command = testsupport::as_user(user, command);
        }
        mPid = testsupport::spawn_command(command, [&said] {
            const int err = open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (err < 0 || dup2(err, STDERR_FILENO) < 0)
                _exit(127);
        });
    }
    ~ForegroundHost() { stop(); }
    pid_t pid() const { return mPid; }
    ForegroundHost(const ForegroundHost&) = delete;
    ForegroundHost& operator=(const ForegroundHost&) = delete;

    void stop() {
        if (mPid <= 0)
            return;
        kill(mPid, SIGTERM);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    // What the host said, but for the line naming the binder driver it
    // serves on, which it says once ready there.
    std::string said() const {
        std::ifstream file(mSaid);
        std::string text(std::istreambuf_iterator<char>(file), {});
        if (!mStartLine.empty() && text.compare(0, mStartLine.size(), mStartLine) == 0)
            text.erase(0, mStartLine.size());
        return text;
    }

private:
    // Asked in a child: a process that has used the driver forks no child
    // that can use it.
    static std::string startLine() {
        const std::string transport =
            testsupport::run_in_child([] {
                printf("%s", android::BinderServer::transportDescription().c_str());
                return fflush(stdout) == 0 ? 0 : 1;
            }).out;
        return transport.empty() ? "" : "servicehost: " + transport + "\n";
    }

    const std::string mSaid;
    const std::string mStartLine = startLine();
    pid_t mPid = -1;
};

// The name's listing, once it is that: waits for a host to register.
std::string listedWithin(const std::string& wanted) {
    std::string out;
    testsupport::wait_until(
        [&] {
            out = testsupport::run_program("service", {"list"}).out;
            return out == wanted;
        },
        std::chrono::seconds(20));
    return out;
}

// Sends the manager's takeover notice for name to the service under name,
// from a process of user: OK when the service answered it.
int32_t noticeFrom(uid_t user, const std::string& name) {
    const std::string runtime = testsupport::runtime_dir_of(user);
    return testsupport::in_child_as(user, [&name, &runtime] {
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        android::sp<android::IServiceManager> manager = android::defaultServiceManager();
        android::sp<android::IBinder> service;
        if (manager == nullptr ||
            manager->checkService(android::String16(name.c_str()), &service) != android::OK ||
            service == nullptr)
            return 2;
        android::Parcel data, reply;
        data.writeString16(android::String16(name.c_str()));
        return service->transact(protocol::kNameTakenOver, data, &reply) == android::OK ? 0 : 1;
    });
}

// Long enough for a host to have looked at its notices a few times.
constexpr auto kSeveralLooks = std::chrono::milliseconds(1000);

struct Takeover {
    const char* name;
    // The trusted host registered first, and registers again after the
    // manager's restart, which the admitted host came to first.
    bool duringRestart;
};

void PrintTo(const Takeover& t, std::ostream* os) {
    *os << t.name;
}

class TakeoverOfAnAdmittedName : public OtherUser, public testing::WithParamInterface<Takeover> {};

// A trusted host takes an admitted user's name: it has the name at once and
// says nothing; the admitted host says so once, asks again unheard while the
// name is taken, and says once that it has it back when the trusted host
// ends. A notice sent by anyone else, before or after, changes no name and
// makes no host say anything.
TEST_P(TakeoverOfAnAdmittedName, IsToldOnceToTheAdmittedHost) {
    const std::vector<std::string> admittedUser = {"--allow-uid", std::to_string(kNobody)};
    startManager(admittedUser);
    const std::string nobodys = "Found 1 services:\n0\tfoo: [x.INobody]\n";
    const std::string roots = "Found 1 services:\n0\tfoo: [x.IRoot]\n";
    std::unique_ptr<ForegroundHost> trusted;
    const auto startTrusted = [&trusted] {
        trusted = std::make_unique<ForegroundHost>(0, std::vector<std::string>{"foo=x.IRoot"},
                                                   testsupport::temp_dir() + "/trusted");
    };
    if (GetParam().duringRestart) {
        startTrusted();
        ASSERT_EQ(listedWithin(roots), roots);
        // Held still while the admitted host comes first.
        ASSERT_EQ(kill(trusted->pid(), SIGSTOP), 0);
        killDaemon("servicemanager");
        startManager(admittedUser);
    }
    ForegroundHost admitted(kNobody, {"foo=x.INobody"}, testsupport::temp_dir() + "/admitted");
    ASSERT_EQ(listedWithin(nobodys), nobodys);
    // A notice to the name's own service from another process of its user,
    // which is all that reaches a host in that user's place.
    EXPECT_EQ(noticeFrom(kNobody, "foo"), 0);
    std::this_thread::sleep_for(kSeveralLooks);
    EXPECT_EQ(testsupport::run_program("service", {"list"}).out, nobodys);
    EXPECT_EQ(admitted.said(), "");

    if (GetParam().duringRestart)
        ASSERT_EQ(kill(trusted->pid(), SIGCONT), 0);
    else
        startTrusted();
    ASSERT_EQ(listedWithin(roots), roots) << "the trusted host said: " << trusted->said()
                                          << "the admitted host said: " << admitted.said();
    const std::string takenLine =
        "servicehost: service 'foo' was taken over by another registrant; asking again\n";
    testsupport::wait_until([&] { return admitted.said() == takenLine; }, std::chrono::seconds(10));
    // Other users' notices to the trusted host's service.
    for (uid_t sender : {kNobody, kNobody - 1})
        EXPECT_EQ(noticeFrom(sender, "foo"), 0) << sender;
    std::this_thread::sleep_for(kSeveralLooks);
    EXPECT_EQ(admitted.said(), takenLine);
    // On the driver a new manager answers at the old one's handle: the
    // trusted host held still sees no new manager, only its name under
    // another service, and says so as it takes it back.
    const std::string backLine = "servicehost: service 'foo' is registered again\n";
    const bool sawItsNameTaken = GetParam().duringRestart && testsupport::on_binder_driver();
    EXPECT_EQ(trusted->said(), sawItsNameTaken ? takenLine + backLine : "");
    EXPECT_EQ(testsupport::run_program("service", {"list"}).out, roots);

    trusted->stop();
    EXPECT_EQ(listedWithin(nobodys), nobodys);
    testsupport::wait_until([&] { return admitted.said() == takenLine + backLine; },
                            std::chrono::seconds(10));
    EXPECT_EQ(admitted.said(), takenLine + backLine);
}

INSTANTIATE_TEST_SUITE_P(Table, TakeoverOfAnAdmittedName,
                         testing::Values(Takeover{"a name the admitted host holds", false},
                                         Takeover{"a name the admitted host took while the "
                                                  "manager restarted",
                                                  true}),
                         testsupport::described_name);

// A host held still (SIGSTOP) never answers the notice that its name was
// taken: the notices after its own wait for one deadline at most, so
// another admitted host whose name is taken next is told within it.
TEST_F(OtherUser, ASilentHostHoldsUpTheNextNoticeForOneDeadlineAtMost) {
    startManager({"--allow-uid", std::to_string(kNobody)});
    ForegroundHost silent(kNobody, {"quiet=x.INobody"}, testsupport::temp_dir() + "/silent");
    const std::string quiet = "Found 1 services:\n0\tquiet: [x.INobody]\n";
    ASSERT_EQ(listedWithin(quiet), quiet);
    // Its first name is asked for on every look, the second only once a
    // notice tells of it.
    ForegroundHost told(kNobody, {"first=x.INobody", "second=x.INobody"},
                        testsupport::temp_dir() + "/told");
    const std::string all = quiet.substr(0, 6) + "3" + quiet.substr(7) +
                            "1\tfirst: [x.INobody]\n2\tsecond: [x.INobody]\n";
    ASSERT_EQ(listedWithin(all), all);
    ASSERT_EQ(kill(silent.pid(), SIGSTOP), 0);

    const auto started = std::chrono::steady_clock::now();
    ForegroundHost trusted(0, {"quiet=x.IRoot", "second=x.IRoot"},
                           testsupport::temp_dir() + "/trusted");
    const std::string takenLine =
        "servicehost: service 'second' was taken over by another registrant; asking again\n";
    testsupport::wait_until([&] { return told.said() == takenLine; },
                            android::exchangeDeadline() + std::chrono::seconds(20));
    EXPECT_EQ(told.said(), takenLine);
    // Bounds a hang only: the deadline, the trusted host's start, the told
    // host's next look and a loaded machine's pace.
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              android::exchangeDeadline() + std::chrono::seconds(10));
    kill(silent.pid(), SIGCONT);
}

// Processes of nobody's, each registering one name and answering its
// notice with a reply of 2 MiB (large_notice_answerer), until the end.
class LargeNoticeAnswerers {
public:
    explicit LargeNoticeAnswerers(const std::vector<std::string>& names) {
        if (pipe2(mSaid, O_CLOEXEC) != 0)
            ADD_FAILURE() << strerror(errno);
        for (const std::string& name : names) {
            std::vector<std::string> command = {
                "env", "XDG_RUNTIME_DIR=" + testsupport::runtime_dir_of(kNobody)};
            for (const std::string& word :
                 testsupport::program_command("large_notice_answerer", {name}))
                command.push_back(word);
            mPids.push_back(
                testsupport::spawn_command(testsupport::as_user(kNobody, command), [this] {
                    if (dup2(mSaid[1], STDOUT_FILENO) < 0)
                        _exit(127);
                }));
        }
        close(mSaid[1]);
    }
    ~LargeNoticeAnswerers() {
        for (const pid_t pid : mPids) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        close(mSaid[0]);
    }
    LargeNoticeAnswerers(const LargeNoticeAnswerers&) = delete;
    LargeNoticeAnswerers& operator=(const LargeNoticeAnswerers&) = delete;

    // How many said what, one each, in time.
    size_t said(char what) const {
        size_t count = 0;
        while (count < mPids.size()) {
            pollfd one{mSaid[0], POLLIN, 0};
            char byte = 0;
            if (poll(&one, 1, 20000) != 1 || read(mSaid[0], &byte, 1) != 1 || byte != what)
                break;
            ++count;
        }
        return count;
    }

private:
    int mSaid[2] = {-1, -1};
    std::vector<pid_t> mPids;
};

// Admitted processes that each answer their notice with a reply of 2 MiB
// leave the manager none of it: a connection's receive buffer goes back
// after a large reply, so its cache of connections holds little.
TEST_F(OtherUser, LargeNoticeRepliesAreNotKept) {
    SKIP_ON_BINDER_DRIVER();
    constexpr size_t kAnswering = 32;
    constexpr size_t kMostKiB = 16 * 1024;
    startManager({"--allow-uid", std::to_string(kNobody)});
    std::vector<std::string> names, takers;
    for (size_t i = 0; i < kAnswering; ++i) {
        names.push_back("large" + std::to_string(i));
        takers.push_back(names.back() + "=x.IRoot");
    }
    LargeNoticeAnswerers answerers(names);
    ASSERT_EQ(answerers.said('r'), kAnswering);

    ForegroundHost trusted(0, takers, testsupport::temp_dir() + "/trusted");
    EXPECT_EQ(answerers.said('a'), kAnswering);
    if (!sizesAreTheDaemons())
        return;
    const pid_t manager = daemonPid("servicemanager");
    testsupport::wait_until([&] { return testsupport::resident_size(manager).now_kib < kMostKiB; },
                            std::chrono::seconds(10));
    EXPECT_LT(testsupport::resident_size(manager).now_kib, kMostKiB);
}

}  // namespace registry

}  // namespace
