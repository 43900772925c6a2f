#include <startup/Program.h>

#include <cerrno>
#include <csignal>

#include <startup/DescriptorLimit.h>
#include <startup/Report.h>
#include <startup/StandardStreams.h>

namespace {

const char* gName = "";

}  // namespace

void startProgram(const char* name, ProgramKind kind) {
    gName = name;
    if (!ensureStandardStreams())
        failCall("open /dev/null", -errno);
    if (kind != ProgramKind::Server)
        return;
    raiseDescriptorLimit();
    // A write to a pipe or socket whose reader is gone fails instead of
    // ending the server: a client that hangs up, or standard error piped
    // to a program that has exited (Report.h).
    signal(SIGPIPE, SIG_IGN);
}

const char* programName() {
    return gName;
}
