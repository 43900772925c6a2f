#pragma once

// What each of the platform's programs does first, before it prints or
// opens anything: takes its name for its error lines ("name: ..."), opens
// /dev/null on each closed standard stream so that no file it opens later
// takes a stream's number (failing with one line when it cannot), and, for
// a server, raises the limit on its open descriptors, ignores SIGPIPE and
// sets how it allocates (see Program.cpp).
enum class ProgramKind {
    Command,  // runs its calls and exits
    Server,   // holds one descriptor per connection
};
void startProgram(const char* name, ProgramKind kind);

// The name given to startProgram, which begins every line of Report.h.
const char* programName();
