// The stand-in log library: one line per message, in one write.

#include <gtest/gtest.h>
#include <log/log.h>
#include <testsupport/case_name.h>
#include <testsupport/stderr_capture.h>

#include <ostream>
#include <string>

namespace {

// What `log` writes to standard error.
template <typename Log>
std::string logged(Log log) {
    testsupport::StderrCapture capture;
    log();
    return capture.take();
}

struct PriorityCase {
    std::string name;
    int priority;
    char letter;
};

class LogPriority : public ::testing::TestWithParam<PriorityCase> {};

TEST_P(LogPriority, LetterTagMessage) {
    const PriorityCase test = GetParam();
    // The message brings its own newline, yet one is expected in all, so each row also checks that
    // the log adds no second.
    EXPECT_EQ(logged([&] { __android_log_print(test.priority, "Tag", "n=%d\n", 7); }),
              std::string(1, test.letter) + "/Tag: n=7\n");
}

using testsupport::row_printing::operator<<;

// Unknown, default, silent and the out-of-range -1 have no letter of their own and share '?'; such
// a message is still written, not dropped.
const PriorityCase kPriorities[] = {
    {"Unknown", ANDROID_LOG_UNKNOWN, '?'}, {"Default", ANDROID_LOG_DEFAULT, '?'},
    {"Verbose", ANDROID_LOG_VERBOSE, 'V'}, {"Debug", ANDROID_LOG_DEBUG, 'D'},
    {"Info", ANDROID_LOG_INFO, 'I'},       {"Warn", ANDROID_LOG_WARN, 'W'},
    {"Error", ANDROID_LOG_ERROR, 'E'},     {"Fatal", ANDROID_LOG_FATAL, 'F'},
    {"Silent", ANDROID_LOG_SILENT, '?'},   {"Negative", -1, '?'},
};

INSTANTIATE_TEST_SUITE_P(Letters, LogPriority, ::testing::ValuesIn(kPriorities),
                         testsupport::case_name);

// Each message loses at most one newline and then gains the line's own: "a\n\n" still ends in two,
// while "plain", with none to lose, ends in one.
TEST(Log, DropsOnlyOneTrailingNewline) {
    EXPECT_EQ(logged([] { __android_log_print(ANDROID_LOG_ERROR, "T", "a\n\n"); }), "E/T: a\n\n");
    EXPECT_EQ(logged([] { __android_log_print(ANDROID_LOG_ERROR, "T", "plain"); }), "E/T: plain\n");
}

TEST(Log, LongMessageIsCutToOneLine) {
    const std::string huge(5000, 'x');
    std::string text =
        logged([&] { __android_log_print(ANDROID_LOG_INFO, "T", "%s", huge.c_str()); });
    // The exact cut is left open: anything over 100 bytes and under 5000 will do, as long as the
    // prefix survives and the only newline is the last byte.
    ASSERT_GT(text.size(), 100u);
    EXPECT_LT(text.size(), huge.size());
    EXPECT_EQ(text.rfind("I/T: xxx", 0), 0u);
    EXPECT_EQ(text.find('\n'), text.size() - 1);
}

}  // namespace
