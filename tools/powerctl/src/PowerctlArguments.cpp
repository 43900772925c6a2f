#include "PowerctlArguments.h"

#include <startup/StrictInteger.h>

#include <cstring>

namespace {

constexpr const char kUsage[] =
    "usage: powerctl [--module-dir DIR] CALL... (CALL: init | interactive ON | hint HINT [DATA] "
    "| show), or powerctl -h";

std::optional<int32_t> parseStrictInt32(const char* text) {
    // These bounds make the cast below lossless.
    const auto value = parseStrictInteger(text, INT32_MIN, INT32_MAX);
    if (!value)
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

// Joins the mistake and the usage text into one line and gives the status to return, so each check
// can fail in a single statement.
android::status_t refuse(const std::string& mistake, std::string* problem) {
    *problem = mistake + "; " + kUsage;
    return android::BAD_VALUE;
}

bool isHelp(const std::string& word) {
    return word == "-h" || word == "--help";
}

}  // namespace

const char kPowerctlHelp[] =
    "usage: powerctl [--module-dir DIR] CALL...\n"
    "       powerctl -h | --help\n"
    "Loads the power module for the id \"power\" and makes each CALL in order.\n"
    "\n"
    "Calls:\n"
    "  init               read the governor and write its tunables\n"
    "  interactive ON     the interactive entry, with ON an integer (0: not interactive)\n"
    "  hint HINT [DATA]   the hint entry; hints 2 and 4 write a boost pulse of DATA, or 1\n"
    "  show               read back the governor, its tunables and its boost-pulse file\n"
    "                     from /sys (with show alone, no module is loaded)\n"
    "\n"
    "Options:\n"
    "  --module-dir DIR   load DIR/power.default.so instead of the loader's own module\n"
    "  -h, --help         print this help\n";

android::status_t parsePowerctlArguments(int argc, char** argv, PowerctlArguments* out,
                                         std::string* problem) {
    int i = 1;
    if (i < argc && strcmp(argv[i], "--module-dir") == 0) {
        if (i + 1 >= argc)
            return refuse("--module-dir needs a directory", problem);
        out->moduleDir = argv[i + 1];
        i += 2;
    }
    while (i < argc) {
        const std::string word = argv[i++];
        if (isHelp(word)) {
            out->help = true;
            out->calls.clear();
            return android::OK;
        }
        if (word == "init") {
            out->calls.push_back({Call::kInit, 0, std::nullopt});
        } else if (word == "interactive") {
            const auto on = parseStrictInt32(i < argc ? argv[i] : nullptr);
            if (!on)
                return refuse("interactive needs an integer ON", problem);
            out->calls.push_back({Call::kInteractive, *on, std::nullopt});
            ++i;
        } else if (word == "hint") {
            const auto hint = parseStrictInt32(i < argc ? argv[i] : nullptr);
            if (!hint)
                return refuse("hint needs an integer HINT", problem);
            ++i;
            // DATA is optional: an integer next is taken as DATA.
            const auto data =
                parseStrictInteger(i < argc ? argv[i] : nullptr, INTPTR_MIN, INTPTR_MAX);
            std::optional<intptr_t> value;
            if (data) {
                value = static_cast<intptr_t>(*data);
                ++i;
            }
            out->calls.push_back({Call::kHint, *hint, value});
        } else if (word == "show") {
            out->calls.push_back({Call::kShow, 0, std::nullopt});
        } else {
            return refuse("unknown call '" + word + "'", problem);
        }
    }
    if (out->calls.empty())
        return refuse("no call given", problem);
    return android::OK;
}
