/*
 * Writes error lines to standard error; a usage error also marks the outcome, which the driver
 * reads after the command.
 */
#include <service/error_line.h>

#include <utils/TextOutput.h>

namespace service {

void report_error(const char* text, const char* detail) {
    android::aerr << "service: " << text << detail << android::endl;
}

void report_usage_error(CommandOutcome& outcome, const char* text, const char* detail) {
    report_error(text, detail);
    // Replaces any status already held.
    outcome.status = 10;
    outcome.wants_usage = true;
}

}  // namespace service
