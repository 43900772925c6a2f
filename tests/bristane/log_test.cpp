// The stand-in log library: one line per message, in one write.

#include <gtest/gtest.h>
#include <log/log.h>
#include <testsupport/case_name.h>
#include <testsupport/stderr_capture.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ostream>
#include <string>

namespace {

// What `log` writes to standard error.
template <typename Log>
std::string logged(Log log) {
    // The capture starts before log runs, so its text holds what this one call wrote.
    testsupport::StderrCapture capture;
    log();
    return capture.take();
}

// What `log` writes to standard error while JOURNAL_STREAM names it, as
// systemd names a unit's stream to the journal; or names another stream.
template <typename Log>
std::string loggedToJournal(Log log, bool namesStandardError = true) {
    testsupport::StderrCapture capture;
    // Must follow the capture: the device and inode have to be those of standard error as log will
    // see it, not of the stream it was before.
    struct stat st {};
    fstat(STDERR_FILENO, &st);
    // The form is device:inode in decimal. One added to the inode names a different stream on the
    // same device, for the case where nothing may match.
    const std::string named = std::to_string(st.st_dev) + ":" +
                              std::to_string(namesStandardError ? st.st_ino : st.st_ino + 1);
    setenv("JOURNAL_STREAM", named.c_str(), 1);
    log();
    // The environment belongs to the whole process, so a variable left set would reach the tests
    // that run after this one.
    unsetenv("JOURNAL_STREAM");
    return capture.take();
}

// One priority and what it must turn into, both as a plain line and as a line for the journal.
struct PriorityCase {
    std::string name;
    int priority;
    char letter;
    int level;  // syslog's, as the journal files the line
};

class LogPriority : public ::testing::TestWithParam<PriorityCase> {};

// The format brings its own newline, yet exactly one may end the line: Warn gives "W/Tag: n=7\n".
TEST_P(LogPriority, LetterTagMessage) {
    const PriorityCase test = GetParam();
    EXPECT_EQ(logged([&] { __android_log_print(test.priority, "Tag", "n=%d\n", 7); }),
              std::string(1, test.letter) + "/Tag: n=7\n");
}

// The level goes in angle brackets before the unchanged plain line: Error gives "<3>E/Tag: n=7\n".
TEST_P(LogPriority, OnTheJournalsStreamBeginsWithItsLevel) {
    const PriorityCase test = GetParam();
    EXPECT_EQ(loggedToJournal([&] { __android_log_print(test.priority, "Tag", "n=%d\n", 7); }),
              "<" + std::to_string(test.level) + ">" + std::string(1, test.letter) + "/Tag: n=7\n");
}

using testsupport::row_printing::operator<<;

// Priorities without a letter, among them -1, which is below the enum, must still print: they get
// '?' and level 6, the same as Info.
const PriorityCase kPriorities[] = {
    {"Unknown", ANDROID_LOG_UNKNOWN, '?', 6}, {"Default", ANDROID_LOG_DEFAULT, '?', 6},
    {"Verbose", ANDROID_LOG_VERBOSE, 'V', 7}, {"Debug", ANDROID_LOG_DEBUG, 'D', 7},
    {"Info", ANDROID_LOG_INFO, 'I', 6},       {"Warn", ANDROID_LOG_WARN, 'W', 4},
    {"Error", ANDROID_LOG_ERROR, 'E', 3},     {"Fatal", ANDROID_LOG_FATAL, 'F', 2},
    {"Silent", ANDROID_LOG_SILENT, '?', 6},   {"Negative", -1, '?', 6},
};

INSTANTIATE_TEST_SUITE_P(Letters, LogPriority, ::testing::ValuesIn(kPriorities),
                         testsupport::case_name);

TEST(Log, AJournalStreamThatIsNotStandardErrorGetsPlainLines) {
    EXPECT_EQ(loggedToJournal([] { __android_log_print(ANDROID_LOG_ERROR, "T", "a"); }, false),
              "E/T: a\n");
}

// The line's own newline replaces the dropped one, so "a\n\n" comes out with two, and "plain",
// which has none to drop, gains one.
TEST(Log, DropsOnlyOneTrailingNewline) {
    EXPECT_EQ(logged([] { __android_log_print(ANDROID_LOG_ERROR, "T", "a\n\n"); }), "E/T: a\n\n");
    EXPECT_EQ(logged([] { __android_log_print(ANDROID_LOG_ERROR, "T", "plain"); }), "E/T: plain\n");
}

// The lower bound of 100 keeps a cut from losing nearly everything. The first newline found must
// also be the last character, so the cut line is still ended and is not split.
TEST(Log, LongMessageIsCutToOneLine) {
    const std::string huge(5000, 'x');
    std::string text =
        logged([&] { __android_log_print(ANDROID_LOG_INFO, "T", "%s", huge.c_str()); });
    ASSERT_GT(text.size(), 100u);
    EXPECT_LT(text.size(), huge.size());
    EXPECT_EQ(text.rfind("I/T: xxx", 0), 0u);
    EXPECT_EQ(text.find('\n'), text.size() - 1);
}

}  // namespace
