#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <utils/Errors.h>

// One call to make on the power module, or a read-back of its files.
struct Call {
    enum Kind { kInit, kInteractive, kHint, kShow } kind;
    int32_t number = 0;
    std::optional<intptr_t> data;
};

struct PowerctlArguments {
    // -h or --help: the help text, and no call.
    bool help = false;
    // None for the loader's own module directory.
    std::optional<std::string> moduleDir;
    std::vector<Call> calls;
};

// What -h and --help print: the usage, each call and each option.
extern const char kPowerctlHelp[];

// Parses the whole command line, so that every call is checked before the
// first is made; on a mistake, returns BAD_VALUE with one line (without the
// program name) in problem.
android::status_t parsePowerctlArguments(int argc, char** argv, PowerctlArguments* out,
                                         std::string* problem);
