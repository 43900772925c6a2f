#include <startup/Program.h>

#include <cerrno>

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
    if (kind == ProgramKind::Server)
        raiseDescriptorLimit();
}

const char* programName() {
    return gName;
}
