#pragma once

#include <utils/TextOutput.h>

namespace service {

// Exit statuses of the tool.
enum ExitStatus : int {
    kStatusOk = 0,
    // A command-line error, a service that does not exist, a failed
    // transaction, or output that could not be written.
    kStatusFailure = 10,
    kStatusNoServiceManager = 20,
};

// What the commands leave for the driver: the exit status so far, and
// whether the usage text is to be printed before the tool ends.
struct CommandOutcome {
    int status = kStatusOk;
    bool wants_usage = false;
};

// The tool's one way to report an error: the line "service: " followed by
// the parts, on standard error, and the status. The first error decides the
// status; a later one keeps it.
template <typename... Parts>
void report_error(CommandOutcome& outcome, int status, const Parts&... parts) {
    // Gathered until the line ends, so it reaches standard error in one write.
    android::aerr << "service: ";
    (android::aerr << ... << parts) << android::endl;
    if (outcome.status == kStatusOk)
        outcome.status = status;
}

// A command-line error: its line, kStatusFailure, and the usage text.
template <typename... Parts>
void report_usage_error(CommandOutcome& outcome, const Parts&... parts) {
    report_error(outcome, kStatusFailure, parts...);
    outcome.wants_usage = true;
}

}  // namespace service
