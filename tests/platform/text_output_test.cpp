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

// Buffered in blocks: whole lines, gathered until they pass a block, then
// the rest on flush; nothing lost, nothing reordered.
TEST_F(WriteLog, BlocksGatherWholeLinesUntilABlockIsFull) {
    TextOutput to(writer(), TextOutput::Buffering::Blocks);
    std::string given;
    // Three blocks and a half: three writes, and the rest held.
    for (int i = 0; given.size() < 3 * TextOutput::kBlockSize + TextOutput::kBlockSize / 2; ++i) {
        const std::string line = "line " + std::to_string(i) + std::string(60, '.') + "\n";
        to << line.c_str();
        given += line;
    }
    std::vector<std::string> before_flush = writes();
    to.flush();
    std::vector<std::string> seen = before_flush;
    for (const std::string& piece : writes())
        seen.push_back(piece);

    ASSERT_EQ(before_flush.size(), 3u);
    EXPECT_EQ(seen.size(), 4u);
    std::string all;
    for (const std::string& piece : seen) {
        EXPECT_EQ(piece.back(), '\n');
        all += piece;
    }
    for (const std::string& piece : before_flush)
        EXPECT_GE(piece.size(), TextOutput::kBlockSize);
    EXPECT_EQ(all, given);
}

// A stream tied to another flushes it first: text given to both in turn
// reaches a shared descriptor in the order given.
TEST_F(WriteLog, TiedStreamWritesAfterWhatTheOtherGathered) {
    TextOutput out(writer(), TextOutput::Buffering::Blocks);
    TextOutput err(writer(), TextOutput::Buffering::Lines, &out);
    out << "Found 2 services:\n0\ta: [A]\n";
    err << "service: trouble" << android::endl;
    out << "1\tb: [B]\n";
    EXPECT_EQ(writes(),
              (std::vector<std::string>{"Found 2 services:\n0\ta: [A]\n", "service: trouble\n"}));
    out.flush();
    EXPECT_EQ(writes(), std::vector<std::string>{"1\tb: [B]\n"});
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
