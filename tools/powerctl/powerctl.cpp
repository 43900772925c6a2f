// powerctl: drives a power module by hand, as the platform would.
//   powerctl [--module-dir DIR] CALL...
//   CALL: init | interactive ON | hint HINT [DATA]
// Every call is parsed before the first is made.

#include <hardware/power.h>
#include <startup/StandardStreams.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char kUsage[] =
    "usage: powerctl [--module-dir DIR] CALL... (CALL: init | interactive ON | hint HINT [DATA])";

struct Call {
    enum Kind { kInit, kInteractive, kHint } kind;
    int32_t number = 0;
    // Empty when a hint came without DATA, which keeps that apart from a DATA of 0 up to the call.
    std::optional<intptr_t> data;
};

// Accepts a whole decimal number within low and high, both included. Null stands for a missing
// argument and is refused like empty text, so callers need no check of their own.
std::optional<long long> parse_integer(const char* text, long long low, long long high) {
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    // strtoll reports overflow only through errno and never clears it, so a stale error would
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    long long value = strtoll(text, &end, 10);
    // "12x" stops at the x and is refused; a word without digits leaves end at its start and fails
    // the same test.
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<int32_t> parse_int32(const char* text) {
    auto value = parse_integer(text, INT32_MIN, INT32_MAX);
    if (!value)
        return std::nullopt;
    // Cannot lose bits, since the bounds above are those of int32_t.
    return static_cast<int32_t>(*value);
}

// Exit status 2 marks a bad command line; failures to load the module give 1.
[[noreturn]] void usage_error(const std::string& problem) {
    fprintf(stderr, "powerctl: %s; %s\n", problem.c_str(), kUsage);
    exit(2);
}

struct Command {
    // None for the loader's own module directory.
    std::optional<std::string> module_dir;
    std::vector<Call> calls;
};

// Walks the arguments once, with i at the next unread word. It does not return on a mistake, so a
// returned Command holds at least one call. --module-dir is recognized only as the first argument;
// later it would be an unknown call.
Command parse(int argc, char** argv) {
    Command command;
    int i = 1;
    if (i < argc && strcmp(argv[i], "--module-dir") == 0) {
        if (i + 1 >= argc)
            usage_error("--module-dir needs a directory");
        command.module_dir = argv[i + 1];
        i += 2;
    }
    while (i < argc) {
        const std::string word = argv[i++];
        if (word == "init") {
            command.calls.push_back({Call::kInit, 0, std::nullopt});
        } else if (word == "interactive") {
            // The word is only looked at here; i moves past it after it has proved to be a number.
            auto on = parse_int32(i < argc ? argv[i] : nullptr);
            if (!on)
                usage_error("interactive needs an integer ON");
            command.calls.push_back({Call::kInteractive, *on, std::nullopt});
            ++i;
        } else if (word == "hint") {
            auto hint = parse_int32(i < argc ? argv[i] : nullptr);
            if (!hint)
                usage_error("hint needs an integer HINT");
            ++i;
            // DATA is optional: an integer next is taken as DATA.
            auto data = parse_integer(i < argc ? argv[i] : nullptr, INTPTR_MIN, INTPTR_MAX);
            // A word that is no fitting integer is left for the next round. "hint 2 1 init" gives
            // hint 2 with data 1, then init; "hint 2 init" gives a hint without data, then init. A
            // DATA too large for a pointer is left too, and is then reported as an unknown call.
            if (data)
                ++i;
            std::optional<intptr_t> value;
            if (data)
                value = static_cast<intptr_t>(*data);
            command.calls.push_back({Call::kHint, *hint, value});
        } else {
            usage_error("unknown call '" + word + "'");
        }
    }
    if (command.calls.empty())
        usage_error("no call given");
    return command;
}

void make_call(power_module* module, const Call& call) {
    switch (call.kind) {
        case Call::kInit:
            // A module may leave an entry null; the call is then skipped silently, here and in the
            // cases below.
            if (module->init)
                module->init(module);
            break;
        case Call::kInteractive:
            if (module->setInteractive)
                module->setInteractive(module, call.number);
            break;
        case Call::kHint:
            if (module->powerHint) {
                // The number itself travels as the pointer value; it is not the address of a
                // stored integer.
                void* data = call.data ? reinterpret_cast<void*>(*call.data) : nullptr;
                module->powerHint(module, call.number, data);
            }
            break;
    }
}

}  // namespace

int main(int argc, char** argv) {
    // As the platform's launcher would: a module's own files and its log
    // never take a standard stream's number.
    if (!ensureStandardStreams()) {
        fprintf(stderr, "powerctl: open /dev/null: %s\n", strerror(errno));
        return 1;
    }
    // Parsing comes before loading, so a mistake in any argument ends the program without the
    // module being opened.
    const Command command = parse(argc, argv);
    const hw_module_t* common = nullptr;
    char error[512];
    const int status =
        command.module_dir
            ? hw_get_module_from(command.module_dir->c_str(), POWER_HARDWARE_MODULE_ID, &common,
                                 error, sizeof error)
            : hw_get_module(POWER_HARDWARE_MODULE_ID, &common, error, sizeof error);
    if (status != 0) {
        fprintf(stderr, "powerctl: %s\n", error);
        return 1;
    }
    // The power module starts with its header, as every module does.
    auto* module = reinterpret_cast<power_module*>(const_cast<hw_module_t*>(common));
    // Calls run in command line order, repeats included. Nothing they do is checked, so the exit
    // status is 0 once the module has loaded.
    for (const Call& call : command.calls)
        make_call(module, call);
    return 0;
}
