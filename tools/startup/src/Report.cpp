#include <startup/Report.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include <startup/Program.h>
#include <utils/StatusText.h>
#include <utils/WriteFully.h>

namespace {

int gFailures = STDERR_FILENO;

void writeLine(int descriptor, const std::string& message) {
    const std::string line = std::string(programName()) + ": " + message + "\n";
    android::writeFully(descriptor, line.data(), line.size());
}

}  // namespace

void report(const std::string& message) {
    writeLine(STDERR_FILENO, message);
}

void fail(const std::string& message) {
    writeLine(gFailures, message);
    exit(1);
}

void failCall(const char* call, android::status_t status) {
    fail(std::string(call) + ": " + android::systemErrorText(status));
}

void usageError(const std::string& problem) {
    writeLine(STDERR_FILENO, problem);
    exit(2);
}

void sendFailuresTo(int descriptor) {
    gFailures = descriptor >= 0 ? descriptor : STDERR_FILENO;
}
