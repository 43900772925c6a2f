// What another user who may open the binder device (nobody) can do to
// root's manager there, by a client written against the driver's ioctls
// (hostile_binder_peer): fill the manager's buffer, send requests past its
// limits, register from processes that exit, answer notices with large
// replies, or take the device's context manager first. Root is served
// throughout, and never takes another user's manager for its own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <binder/ConnectionLimits.h>
#include <binder/ExchangeDeadline.h>
#include <binder/IServiceManager.h>
#include <testsupport/case_name.h>
#include <testsupport/isolation.h>
#include <testsupport/process.h>
#include <testsupport/skip_reason.h>
#include <testsupport/transport.h>
#include <testsupport/users.h>
#include <testsupport/wait.h>

#include "platform_world.h"

using namespace platform_world;
using testsupport::kNobody;
using Clock = std::chrono::steady_clock;

namespace {

// How long root waits for each answer; what a program of the guest may take
// to end, started as it is from the host's file system under emulation.
constexpr auto kAnswerDeadline = std::chrono::seconds(1);
constexpr auto kProgramDeadline = std::chrono::seconds(20);

// A device that no other test of the guest's run uses (scripts/guest/
// driver-tests makes it): a user who takes a device's context manager
// latches the device to that user for the module's life.
constexpr char kSquattedDevice[] = "/dev/binder-squatted";

// argv run on device, when one is named.
std::vector<std::string> onDevice(const std::string& device, std::vector<std::string> argv) {
    if (!device.empty())
        argv.insert(argv.begin(), {"env", "TARSEL_BINDER_DEVICE=" + device});
    return argv;
}

// hostile_binder_peer run as nobody, its standard input and output pipes
// of the test's; killed at the end.
class Peer {
public:
    explicit Peer(const std::vector<std::string>& arguments, const std::string& device = "") {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        mPid = testsupport::spawn_command(
            testsupport::as_user(kNobody, onDevice(device, testsupport::program_command(
                                                               "hostile_binder_peer", arguments))),
            [&] {
                if (dup2(in[0], STDIN_FILENO) < 0 || dup2(out[1], STDOUT_FILENO) < 0)
                    _exit(127);
            });
        close(in[0]);
        close(out[1]);
        mIn = in[1];
        mOut = fdopen(out[0], "r");
    }
    ~Peer() {
        endInput();
        if (mPid > 0) {
            kill(mPid, SIGKILL);
            waitpid(mPid, nullptr, 0);
        }
        if (mOut != nullptr)
            fclose(mOut);
    }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // The next line it prints, without its newline; empty once it ends.
    std::string line() {
        char text[256];
        if (mOut == nullptr || fgets(text, sizeof text, mOut) == nullptr)
            return "";
        std::string said(text);
        if (!said.empty() && said.back() == '\n')
            said.pop_back();
        return said;
    }
    void endInput() {
        if (mIn >= 0)
            close(mIn);
        mIn = -1;
    }
    void kill9() {
        kill(mPid, SIGKILL);
        waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

private:
    pid_t mPid = -1;
    int mIn = -1;
    FILE* mOut = nullptr;
};

// A program of the project run on device: its status once it ended within
// kProgramDeadline (128 + the signal for a signal), or -1, killed, when it
// did not; what it wrote on standard error in err. meanwhile is given its
// process id at its start.
int endsWithin(const std::string& device, const std::string& program,
               const std::vector<std::string>& arguments, std::string* err,
               const std::function<void(pid_t)>& meanwhile = {}) {
    const std::string said = testsupport::temp_dir() + "/" + program + ".err";
    const pid_t pid = testsupport::spawn_command(
        onDevice(device, testsupport::program_command(program, arguments)), [&said] {
            if (freopen(said.c_str(), "w", stderr) == nullptr)
                _exit(127);
        });
    if (meanwhile)
        meanwhile(pid);
    int status = -1;
    const bool ended = testsupport::wait_until(
        [&] { return waitpid(pid, &status, WNOHANG) == pid; }, kProgramDeadline);
    if (!ended) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    *err = testsupport::run_command({"cat", said}).out;
    if (!ended)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Root's check of name and its listing, each answered within the deadline;
// how many of rounds were.
int answeredRounds(const std::string& name, int rounds) {
    int answered = 0;
    for (int round = 0; round < rounds; ++round) {
        const auto start = Clock::now();
        android::sp<android::IServiceManager> manager;
        android::sp<android::IBinder> service;
        bool ok = android::defaultServiceManager(&manager) == android::OK &&
                  manager->checkService(android::String16(name.c_str()), &service) == android::OK &&
                  service != nullptr;
        const bool checkedInTime = Clock::now() - start < kAnswerDeadline;
        const auto listStart = Clock::now();
        android::Vector<android::String16> names;
        ok = ok && manager->listServices(&names) == android::OK && names.size() != 0;
        if (ok && checkedInTime && Clock::now() - listStart < kAnswerDeadline)
            ++answered;
    }
    return answered;
}

void floodOfTheBuffer() {
    startManager();
    startHost({"svc=x.ISvc"});
    // Checks of 256 KiB from 16 threads, one-way requests of 64 KiB and of
    // 512 KiB, which the driver keeps until the manager reads them, and
    // checks of 2 KiB from 32 threads for the room left between them.
    Peer checks({"flood", "16", "262144"});
    Peer small({"flood", "8", "65536", "one-way"});
    Peer large({"flood", "4", "524288", "one-way"});
    Peer filler({"flood", "32", "2048"});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    EXPECT_EQ(answeredRounds("svc", 10), 10);
    const testsupport::RunResult check = testsupport::run_program("service", {"check", "svc"});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "Service svc: found\n");
}

void aBufferFullForAMoment() {
    startManager();
    startHost({"svc=x.ISvc"});
    ASSERT_EQ(answeredRounds("svc", 1), 1);
    // Held still while requests from 80 threads, each halving its size when
    // it finds no room, leave the manager's buffer none; root asks then,
    // and the manager goes on a moment later.
    const pid_t manager = daemonPid("servicemanager");
    ASSERT_EQ(kill(manager, SIGSTOP), 0);
    Peer peer({"flood", "80", "65536"});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    std::thread resume([manager] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        kill(manager, SIGCONT);
    });
    EXPECT_EQ(answeredRounds("svc", 3), 3);
    resume.join();
}

void requestsPastTheLimits() {
    startManager();
    const std::string refused = "status " + std::to_string(android::FAILED_TRANSACTION);
    // A name of that many bytes: the request is a well-formed check.
    for (const unsigned bytes : {64u << 10, 2u << 20, 3u << 20}) {
        Peer peer({"request", std::to_string(bytes)});
        EXPECT_EQ(peer.line(), refused) << bytes << " bytes";
    }
    Peer within({"request", std::to_string(60u << 10)});
    EXPECT_EQ(within.line(), "reply");
    startHost({"svc=x.ISvc"});
    EXPECT_EQ(answeredRounds("svc", 3), 3);
}

// Registrations of one binder from count processes of nobody's, all alive
// at once; what stays once the registrants have exited, or once the
// binder's own process is killed while they live.
void registrantsOfOneBinder(size_t count, bool binderKilled) {
    startManager({"--allow-uid", std::to_string(kNobody)});
    Peer peer({"registrants", std::to_string(count)});
    int registered = -1, asked = 0;
    ASSERT_EQ(sscanf(peer.line().c_str(), "registered %d of %d", &registered, &asked), 2);
    // Each registering process counts against nobody's share, the binder's
    // own among them.
    const size_t share = android::ConnectionLimits().connectionsPerUser;
    EXPECT_EQ(static_cast<size_t>(registered), std::min(count, share - 1));
    startHost({"late=x.ILate"});
    EXPECT_EQ(answeredRounds("late", 1), 1);
    const std::vector<std::string> left =
        binderKilled ? std::vector<std::string>{"late"} : std::vector<std::string>{"base", "late"};
    if (binderKilled)
        peer.kill9();
    else
        peer.endInput();
    testsupport::wait_until([&] { return listedNames() == left; }, std::chrono::seconds(20));
    EXPECT_EQ(listedNames(), left);
}

void shortLivedRegistrants() {
    registrantsOfOneBinder(android::ConnectionLimits().connectionsPerUser + 44, false);
}

void registeredBinderKilled() {
    registrantsOfOneBinder(20, true);
}

void largeNoticeReplies() {
    startManager({"--allow-uid", std::to_string(kNobody)});
    // Each call answered, after a moment, with a reply of all but 8 bytes of
    // the manager's 4 MiB buffer.
    Peer peer({"answer-notices", "foo", std::to_string((4u << 20) - 8)});
    ASSERT_EQ(peer.line(), "reply");
    startHost({"foo=x.IRoot"});
    std::this_thread::sleep_for(std::chrono::seconds(1));
    peer.kill9();
    EXPECT_EQ(answeredRounds("foo", 3), 3);
}

void squatter() {
    if (access(kSquattedDevice, R_OK | W_OK) != 0)
        GTEST_SKIP() << "needs " << kSquattedDevice << ", a device no other test uses";
    const std::string device = kSquattedDevice;
    const std::string manager = "the manager on " + device;
    std::string err;
    {
        // One that never reads: no manager starts, none is found, in time.
        Peer peer({"squat"}, device);
        ASSERT_EQ(peer.line(), "squatting");
        EXPECT_EQ(endsWithin(device, "servicemanager", {}, &err), 1);
        EXPECT_EQ(err, "servicemanager: cannot listen: cannot become the context manager of " +
                           device + ": another process holds it and does not answer\n");
        const auto terminated = [](pid_t pid) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            kill(pid, SIGTERM);
        };
        EXPECT_NE(endsWithin(device, "servicemanager", {}, &err, terminated), -1);
        EXPECT_EQ(endsWithin(device, "service", {"list"}, &err), 20);
        EXPECT_EQ(err, "service: Unable to get default service manager! (" + manager +
                           " did not answer within " +
                           std::to_string(android::exchangeDeadline().count() / 1000) + " s)\n");
    }
    // One that answers: root takes it for no manager of its own.
    Peer peer({"squat", "answer"}, device);
    ASSERT_EQ(peer.line(), "squatting");
    EXPECT_EQ(endsWithin(device, "service", {"list"}, &err), 20);
    EXPECT_EQ(err, "service: Unable to get default service manager! (" + manager + " runs as uid " +
                       std::to_string(kNobody) + ")\n");
    EXPECT_EQ(endsWithin(device, "servicemanager", {}, &err), 1);
    EXPECT_EQ(err, "servicemanager: a service manager is already running\n");
}

struct Attack {
    const char* name;
    void (*run)();
};

void PrintTo(const Attack& attack, std::ostream* os) {
    *os << attack.name;
}

class DeviceUser : public testing::TestWithParam<Attack> {
protected:
    void SetUp() override {
        if (!testsupport::on_binder_driver())
            GTEST_SKIP() << "the binder driver's own: not on the socket stand-in";
        if (!testsupport::can_act_as(kNobody))
            TARSEL_SKIP(kRealRoot, "uid " + std::to_string(kNobody) + " is not mapped here");
        const std::string program = testsupport::program_path("hostile_binder_peer");
        if (testsupport::in_child_as(
                kNobody, [&program] { return access(program.c_str(), X_OK) == 0 ? 1 : 0; }) != 1) {
            TARSEL_SKIP(kReachableBuild,
                        "uid " + std::to_string(kNobody) + " cannot run " + program);
        }
    }
};

TEST_P(DeviceUser, LeavesRootServedByItsOwnManager) {
    GetParam().run();
}

INSTANTIATE_TEST_SUITE_P(
    Table, DeviceUser,
    testing::Values(Attack{"requests that fill the manager's buffer", floodOfTheBuffer},
                    Attack{"a buffer left no room for a moment", aBufferFullForAMoment},
                    Attack{"requests past the manager's limits", requestsPastTheLimits},
                    Attack{"registrations from processes that exit", shortLivedRegistrants},
                    Attack{"registrations of a binder whose process is killed",
                           registeredBinderKilled},
                    Attack{"large replies to take-over notices", largeNoticeReplies},
                    Attack{"a squatter on the context manager", squatter}),
    testsupport::described_name);

}  // namespace
