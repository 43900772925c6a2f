// What another local user (nobody) can do to root's service manager and
// hosts: take no address, pose as no daemon, register nothing unless
// admitted.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

#include <testsupport/case_name.h>
#include <testsupport/isolation.h>
#include <testsupport/process.h>
#include <testsupport/users.h>
#include <testsupport/wire.h>
#include <utils/UniqueFd.h>

#include "platform_world.h"

using namespace platform_world;
using testsupport::kNobody;
using testsupport::RunResult;

namespace {

class OtherUser : public testing::Test {
protected:
    void SetUp() override {
        if (!testsupport::can_act_as(kNobody))
            GTEST_SKIP() << "needs real root: uid " << kNobody << " is not mapped here";
        const std::string program = testsupport::program_path("servicehost");
        const int runnable = testsupport::in_child_as(
            kNobody, [&program] { return access(program.c_str(), X_OK) == 0 ? 1 : 0; });
        if (runnable != 1) {
            GTEST_SKIP() << "uid " << kNobody << " cannot run " << program
                         << ": the build lies where other users cannot reach it";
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
    constexpr off_t kLimit = 8 * 1024 * 1024;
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
    for (int tries = 0; tries < 500; ++tries) {
        check = testsupport::run_program("service", {"check", "r"});
        if (check.out == "Service r: found\n")
            break;
        usleep(10000);
    }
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
                     {"a"}}));

}  // namespace
