#pragma once

#include <string>

#include <utils/Errors.h>

// How the platform's programs report: one line, "program: message", with
// the name given to startProgram.

// Writes the line on standard error; the program goes on.
void report(const std::string& message);

// Writes the line and exits 1. While a server started in the background
// is not yet ready, the line goes to its starter, which prints it (Daemon).
[[noreturn]] void fail(const std::string& message);

// fail() for a system call that failed with status, a negative errno:
// "program: call: error text".
[[noreturn]] void failCall(const char* call, android::status_t status);

// A mistake on the command line: writes the line and exits 2.
[[noreturn]] void usageError(const std::string& problem);

// Where fail() writes: the descriptor given, or standard error for -1.
void sendFailuresTo(int descriptor);
