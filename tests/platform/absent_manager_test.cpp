// Something at the manager's address that does not answer as a manager is
// no manager: the tool says so and exits 20, rather than list nothing.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>

#include <functional>
#include <thread>

#include <binder/Parcel.h>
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

// A peer of root's (this test's) listening at the manager's address, answering every
// connection's requests as answer says, until it is stopped.
class FakeManager {
public:
    explicit FakeManager(Answer answer) : mAnswer(std::move(answer)) {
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
            if (!mAnswer)
                continue;
            while (answerOne(peer.get())) {
            }
        }
    }

    bool answerOne(int peer) {
        uint8_t header[wire::kHeaderSize];
        if (recv(peer, header, sizeof header, MSG_WAITALL) != ssize_t(sizeof header))
            return false;
        std::vector<uint8_t> payload(wire::field(header, wire::kLengthAt));
        if (!payload.empty() &&
            recv(peer, payload.data(), payload.size(), MSG_WAITALL) != ssize_t(payload.size())) {
            return false;
        }
        std::vector<uint8_t> reply;
        if (!mAnswer(wire::field(header, wire::kCodeAt), &reply))
            return false;
        return send(peer, reply.data(), reply.size(), MSG_NOSIGNAL) == ssize_t(reply.size());
    }

    const Answer mAnswer;
    UniqueFd mListener;
    std::thread mServer;
};

constexpr uint32_t kPing = 0x5F504E47;  // '_PNG'
constexpr uint32_t kListServices = 2;

struct NotAManager {
    const char* what;
    Answer answer;
};

void PrintTo(const NotAManager& c, std::ostream* os) {
    *os << c.what;
}

class AbsentManager : public testing::TestWithParam<NotAManager> {};

TEST_P(AbsentManager, IsReportedAsNoManager) {
    FakeManager peer(GetParam().answer);
    ASSERT_TRUE(peer.listening()) << strerror(errno);
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"list"}, std::vector<std::string>{"check", "a"}}) {
        testsupport::RunResult run = testsupport::run_program("service", command);
        EXPECT_EQ(run.status, 20) << command[0] << ": " << run.out;
        EXPECT_EQ(run.err, "service: Unable to get default service manager!\n") << command[0];
        EXPECT_EQ(run.out, "") << command[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AbsentManager,
                         testing::Values(NotAManager{"a socket that accepts and hangs up", nullptr},
                                         NotAManager{
                                             "a peer that reads a request and hangs up",
                                             [](uint32_t, std::vector<uint8_t>*) { return false; }},
                                         NotAManager{"a peer that answers everything with an error",
                                                     [](uint32_t, std::vector<uint8_t>* reply) {
                                                         *reply = wire::reply_frame(-EBADMSG, {});
                                                         return true;
                                                     }}));

// A manager that answers the ping and the first page, then goes: the
// listing has no means to say it failed, so the log does, in one line.
TEST(AbsentManager, LostDuringAListingIsLogged) {
    SKIP_ON_BINDER_DRIVER();
    FakeManager peer([pageSent = false](uint32_t code, std::vector<uint8_t>* reply) mutable {
        if (code == kPing) {
            *reply = wire::reply_frame(0, {});
            return true;
        }
        if (code != kListServices || pageSent)
            return false;
        pageSent = true;
        android::Parcel page;
        // More follow; the cursor 1, as two i32; one name.
        page.writeInt32(1);
        page.writeInt32(0);
        page.writeInt32(1);
        page.writeString16(android::String16("a"));
        *reply =
            wire::reply_frame(0, std::vector<uint8_t>(page.data(), page.data() + page.dataSize()));
        return true;
    });
    ASSERT_TRUE(peer.listening()) << strerror(errno);
    testsupport::RunResult run = testsupport::run_program("service", {"list"});
    EXPECT_EQ(run.out, "Found 0 services:\n");
    EXPECT_EQ(run.err, "E/binder: a listing broke off (names received: 1): peer is gone\n");
}

}  // namespace
