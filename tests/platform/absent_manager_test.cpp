// Something at the manager's address that does not answer as a manager, in
// time, is no manager; a manager lost in the middle of a listing fails it.
// The tool says so in one line and exits 20, rather than list nothing.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <binder/ExchangeDeadline.h>
#include <binder/Parcel.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <testsupport/case_name.h>
#include <testsupport/process.h>
#include <testsupport/transport.h>
#include <testsupport/wire.h>
#include <utils/String16.h>
#include <utils/UniqueFd.h>

namespace wire = testsupport::wire;
using android::UniqueFd;

namespace {

// What the peer does with the request it read: the reply to send, or
// false to hang up instead.
using Answer = std::function<bool(uint32_t code, std::vector<uint8_t>* reply)>;

// How a peer meets each connection: hangs up at once, keeps it and never
// reads, or reads its requests and answers them.
enum class Manner { HangsUp, Silent, Answers };

// A peer of root's (this test's) listening at the manager's address, meeting
// every connection as its manner says, until it is stopped.
class FakeManager {
public:
    FakeManager(Manner manner, Answer answer) : mManner(manner), mAnswer(std::move(answer)) {
        mkdir("/run/tarsel", 0755);
        mListener.reset(wire::listen_at(wire::manager_address()));
        if (mListener.valid())
            mServer = std::thread([this] { serve(); });
    }
    ~FakeManager() {
        // Wakes the accept.
        shutdown(mListener.get(), SHUT_RDWR);
        if (mServer.joinable())
            mServer.join();
    }
    FakeManager(const FakeManager&) = delete;
    FakeManager& operator=(const FakeManager&) = delete;

    bool listening() const { return mListener.valid(); }

private:
    void serve() {
        for (;;) {
            UniqueFd peer(accept4(mListener.get(), nullptr, nullptr, SOCK_CLOEXEC));
            if (!peer.valid())
                return;
            if (mManner == Manner::Silent)
                mKept.push_back(std::move(peer));
            if (mManner != Manner::Answers)
                continue;
            std::vector<uint8_t> request, reply;
            while (wire::read_frame(peer.get(), &request) &&
                   mAnswer(wire::field(request.data(), wire::kCodeAt), &reply) &&
                   wire::send_all(peer.get(), reply)) {
            }
        }
    }

    const Manner mManner;
    const Answer mAnswer;
    UniqueFd mListener;
    std::vector<UniqueFd> mKept;
    std::thread mServer;
};

constexpr uint32_t kPing = 0x5F504E47;  // '_PNG'
constexpr uint32_t kListServices = 2;

std::vector<uint8_t> payload(const android::Parcel& parcel) {
    return std::vector<uint8_t>(parcel.data(), parcel.data() + parcel.dataSize());
}

// A manager that answers the ping, then each first page of a listing with
// page, and hangs up on whatever comes next.
Answer answersPingThen(android::Parcel page) {
    return [page = payload(page), pageSent = false](uint32_t code,
                                                    std::vector<uint8_t>* reply) mutable {
        if (code == kPing) {
            *reply = wire::reply_frame(0, {});
            return true;
        }
        if (code != kListServices || pageSent)
            return false;
        pageSent = true;
        *reply = wire::reply_frame(0, page);
        return true;
    };
}

// A first page that says more follow after the cursor 1, with one name.
android::Parcel pageWithMoreToCome() {
    android::Parcel page;
    page.writeInt32(1);
    page.writeInt32(0);
    page.writeInt32(1);
    page.writeString16(android::String16("a"));
    return page;
}

android::Parcel pageOfTheWrongShape() {
    android::Parcel page;
    page.writeString16(android::String16("a"));
    return page;
}

const std::string kNoManager = "service: Unable to get default service manager!\n";
const std::vector<std::vector<std::string>> kEveryCommand = {
    {"list"}, {"check", "a"}, {"call", "a", "1"}, {"-h"}};

struct ManagerFault {
    const char* name;
    Manner manner;
    Answer answer;
    std::vector<std::vector<std::string>> commands;
    std::string err;
};

using testsupport::row_printing::operator<<;

class ManagerFaults : public testing::TestWithParam<ManagerFault> {};

// Whatever stands at the manager's address, each command ends with exit
// status 20 and one line, within the ping's deadline where nothing answers.
TEST_P(ManagerFaults, EndWithExitTwentyAndOneLine) {
    SKIP_ON_BINDER_DRIVER();
    const ManagerFault& fault = GetParam();
    FakeManager peer(fault.manner, fault.answer);
    ASSERT_TRUE(peer.listening()) << strerror(errno);
    // The commands run side by side, as a user's scripts might.
    std::vector<std::future<testsupport::RunResult>> runs;
    const auto started = std::chrono::steady_clock::now();
    for (const std::vector<std::string>& command : fault.commands) {
        runs.push_back(std::async(std::launch::async, [&command] {
            return testsupport::run_program("service", command);
        }));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const testsupport::RunResult run = runs[i].get();
        const std::string& command = fault.commands[i][0];
        EXPECT_EQ(run.status, 20) << command << ": " << run.out;
        EXPECT_EQ(run.err, fault.err) << command;
        EXPECT_EQ(run.out, "") << command;
    }
    // Bounds a hang only: generous for a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started,
              android::exchangeDeadline() + std::chrono::seconds(5));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ManagerFaults,
    testing::Values(
        ManagerFault{"AcceptsAndHangsUp", Manner::HangsUp, nullptr, kEveryCommand, kNoManager},
        ManagerFault{"AcceptsAndNeverAnswers", Manner::Silent, nullptr, kEveryCommand, kNoManager},
        ManagerFault{"ReadsARequestAndHangsUp", Manner::Answers,
                     [](uint32_t, std::vector<uint8_t>*) { return false; }, kEveryCommand,
                     kNoManager},
        ManagerFault{"AnswersEverythingWithAnError", Manner::Answers,
                     [](uint32_t, std::vector<uint8_t>* reply) {
                         *reply = wire::reply_frame(-EBADMSG, {});
                         return true;
                     },
                     kEveryCommand, kNoManager},
        // The first page came, then the manager went: no part of a listing
        // passes for the whole.
        ManagerFault{"GoesAfterTheFirstPageOfAListing",
                     Manner::Answers,
                     answersPingThen(pageWithMoreToCome()),
                     {{"list"}},
                     "service: Unable to list services: peer is gone (DEAD_OBJECT)\n"},
        ManagerFault{"SendsAPageOfTheWrongShape",
                     Manner::Answers,
                     answersPingThen(pageOfTheWrongShape()),
                     {{"list"}},
                     "service: Unable to list services: value of the wrong type (BAD_TYPE)\n"}),
    testsupport::case_name);

}  // namespace

// A manager that answers its ping and fails every other request, on either
// transport: each command that asks it ends with 20 and one line naming the
// failure, never with "not found", an empty listing or a service that does
// not exist.
TEST(FailingManager, EveryCommandEndsWithTwentyAndTheStatusName) {
    int said[2];
    ASSERT_EQ(pipe2(said, O_CLOEXEC), 0);
    const pid_t manager =
        testsupport::spawn_command(testsupport::program_command("failing_manager", {}), [&said] {
            if (dup2(said[1], STDOUT_FILENO) < 0)
                _exit(127);
        });
    close(said[1]);
    pollfd ready{said[0], POLLIN, 0};
    char byte = 0;
    const bool serving = poll(&ready, 1, 20000) == 1 && read(said[0], &byte, 1) == 1;
    close(said[0]);

    const std::string failed = "transaction failed (FAILED_TRANSACTION)\n";
    const std::vector<std::pair<std::vector<std::string>, std::string>> commands = {
        {{"check", "a"}, "service: Unable to check service a: " + failed},
        {{"call", "a", "1"}, "service: Unable to check service a: " + failed},
        {{"list"}, "service: Unable to list services: " + failed}};
    for (const auto& [args, err] : commands) {
        if (!serving)
            break;
        const testsupport::RunResult run = testsupport::run_program("service", args);
        EXPECT_EQ(run.out, "") << args[0];
        EXPECT_EQ(run.err, err) << args[0];
        EXPECT_EQ(run.status, 20) << args[0];
    }
    kill(manager, SIGTERM);
    waitpid(manager, nullptr, 0);
    ASSERT_TRUE(serving) << "the failing manager did not come up";
}
