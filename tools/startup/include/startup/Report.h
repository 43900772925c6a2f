#pragma once

#include <string>

#include <utils/Errors.h>

// How the platform's programs report: one line, "program: message", with
// the name given to startProgram. When standard error is the journal's
// stream (JOURNAL_STREAM names it), the line is "<N>message" instead: the
// journal keeps the priority N and names the program itself.

// The priorities of the lines, as syslog(3) numbers them.
enum class Priority {
    Error = 3,    // the program cannot go on, or a request was refused
    Warning = 4,  // something failed, and the program goes on
    Info = 6,     // what the program does
};

// Writes the line on standard error; the program goes on. The first line
// that standard error does not take is followed by one line on the system
// log saying that standard error is lost; the program goes on all the same.
void report(Priority priority, const std::string& message);

// Writes the line, at error priority, and exits 1. While a server started
// in the background is not yet ready, the line goes to its starter, which
// prints it (Daemon).
[[noreturn]] void fail(const std::string& message);

// fail() for a system call that failed with status, a negative errno:
// "program: call: error text".
[[noreturn]] void failCall(const char* call, android::status_t status);

// A mistake on the command line: writes the line and exits 2.
[[noreturn]] void usageError(const std::string& problem);

// Where fail() writes: the descriptor given, or standard error for -1.
void sendFailuresTo(int descriptor);
