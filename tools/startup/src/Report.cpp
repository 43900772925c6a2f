#include <startup/Report.h>

#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <log/log.h>
#include <startup/Program.h>
#include <utils/StatusText.h>
#include <utils/WriteFully.h>

namespace {

int gFailures = STDERR_FILENO;
bool gLossReported = false;

std::string line(Priority priority, const std::string& message) {
    if (tarsel_stderr_is_journal() != 0)
        return "<" + std::to_string(static_cast<int>(priority)) + ">" + message + "\n";
    return std::string(programName()) + ": " + message + "\n";
}

// Standard error may be a pipe whose reader is gone: the servers ignore
// SIGPIPE (Program.h), and the loss is told once where it can still be.
void noteLoss(android::status_t status) {
    if (gLossReported)
        return;
    gLossReported = true;
    openlog(programName(), LOG_PID, LOG_DAEMON);
    syslog(LOG_WARNING, "standard error is lost (%s); its lines are dropped",
           android::systemErrorText(status));
    closelog();
}

void writeLine(int descriptor, Priority priority, const std::string& message) {
    const std::string text = line(priority, message);
    const android::status_t status = android::writeFully(descriptor, text.data(), text.size());
    if (status != android::OK && descriptor == STDERR_FILENO)
        noteLoss(status);
}

}  // namespace

void report(Priority priority, const std::string& message) {
    writeLine(STDERR_FILENO, priority, message);
}

void fail(const std::string& message) {
    writeLine(gFailures, Priority::Error, message);
    exit(1);
}

void failCall(const char* call, android::status_t status) {
    fail(std::string(call) + ": " + android::systemErrorText(status));
}

void usageError(const std::string& problem) {
    writeLine(STDERR_FILENO, Priority::Error, problem);
    exit(2);
}

void sendFailuresTo(int descriptor) {
    gFailures = descriptor >= 0 ? descriptor : STDERR_FILENO;
}
