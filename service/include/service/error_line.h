#pragma once

#include <service/command_outcome.h>

namespace service {

// Writes "service: " + text + detail as one line to standard error.
void report_error(const char* text, const char* detail = "");

// Reports a command-line error: the line, status 10 and the usage text.
void report_usage_error(CommandOutcome& outcome, const char* text, const char* detail = "");

}  // namespace service
