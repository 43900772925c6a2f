#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include <utils/String8.h>
#include <utils/TextOutput.h>

using android::TextOutput;

namespace {

// A datagram-like socket keeps each write() apart, so the test sees exactly
// how the stream cut its output into writes.
class WriteLog : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, mEnds), 0);
    }
    void TearDown() override {
        close(mEnds[0]);
        close(mEnds[1]);
    }

    int writer() const { return mEnds[1]; }

    std::vector<std::string> writes() {
        std::vector<std::string> seen;
        char buffer[65536];
        for (;;) {
            ssize_t n = recv(mEnds[0], buffer, sizeof buffer, MSG_DONTWAIT);
            if (n <= 0)
                return seen;
            seen.emplace_back(buffer, static_cast<size_t>(n));
        }
    }

private:
    int mEnds[2] = {-1, -1};
};

TEST_F(WriteLog, WritesEachLineInOnePiece) {
    TextOutput to(writer());
    to << "value " << 42 << ' ' << android::String8("ok") << android::endl;
    to << "a\nb";  // text after the line end waits for the next one
    to << "c\n";
    EXPECT_EQ(writes(), (std::vector<std::string>{"value 42 ok\n", "a\nbc\n"}));
}

TEST_F(WriteLog, HoldsAnUnfinishedLineUntilFlush) {
    TextOutput to(writer());
    to << "partial";
    EXPECT_TRUE(writes().empty());
    to.flush();
    EXPECT_EQ(writes(), std::vector<std::string>{"partial"});
}

TEST_F(WriteLog, PrintsIntegersInDecimal) {
    TextOutput to(writer());
    to << INT_MIN << ' ' << LLONG_MIN << ' ' << ULLONG_MAX << ' ' << 0u << ' ' << -7L
       << android::endl;
    EXPECT_EQ(writes(), std::vector<std::string>{"-2147483648 -9223372036854775808 "
                                                 "18446744073709551615 0 -7\n"});
}

// The standard streams are flushed at exit, after every other exit-time
// code, including code that prints.
TEST_F(WriteLog, StandardOutputKeepsPendingTextAtExit) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(writer(), STDOUT_FILENO);
        android::aout << "pending";
        atexit([] { android::aout << " and late"; });
        exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    std::string all;
    for (const std::string& piece : writes())
        all += piece;
    EXPECT_EQ(all, "pending and late");
}

}  // namespace
