#include <startup/Program.h>

#include <malloc.h>

#include <cerrno>
#include <csignal>

#include <startup/DescriptorLimit.h>
#include <startup/Report.h>
#include <startup/StandardStreams.h>

namespace {

const char* gName = "";

// A server's buffers from this size on, such as a large request, reply or
// list page, are mapped on their own, so that freeing one gives its memory
// back to the system at once; its loop trims the heap for the smaller ones.
constexpr int kServerMappedBufferSize = 64 * 1024;

}  // namespace

void startProgram(const char* name, ProgramKind kind) {
    gName = name;
    if (!ensureStandardStreams())
        failCall("open /dev/null", -errno);
    if (kind != ProgramKind::Server)
        return;
    raiseDescriptorLimit();
    mallopt(M_MMAP_THRESHOLD, kServerMappedBufferSize);
    // A write to a pipe or socket whose reader is gone fails instead of
    // ending the server: a client that hangs up, or standard error piped
    // to a program that has exited (Report.h).
    signal(SIGPIPE, SIG_IGN);
}

const char* programName() {
    return gName;
}
