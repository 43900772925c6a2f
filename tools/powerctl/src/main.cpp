// powerctl: drives a power module by hand, as the platform would, and reads
// back what the module found and wrote in /sys.
//   powerctl [--module-dir DIR] CALL...
//   CALL: init | interactive ON | hint HINT [DATA] | show

#include <hardware/power.h>
#include <startup/Program.h>
#include <startup/Report.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "PowerFiles.h"
#include "PowerctlArguments.h"

namespace {

// Standard output, or the program fails with one line.
void print(const std::string& text) {
    if (fwrite(text.data(), 1, text.size(), stdout) != text.size() || fflush(stdout) != 0)
        fail(std::string("cannot write to standard output: ") + strerror(errno));
}

void showPowerFiles() {
    std::string text, problem;
    if (readPowerFiles(&text, &problem) != android::OK)
        fail(problem);
    print(text);
}

void makeCall(power_module* module, const Call& call) {
    switch (call.kind) {
        case Call::kInit:
            if (module->init)
                module->init(module);
            break;
        case Call::kInteractive:
            if (module->setInteractive)
                module->setInteractive(module, call.number);
            break;
        case Call::kHint:
            if (module->powerHint) {
                void* data = call.data ? reinterpret_cast<void*>(*call.data) : nullptr;
                module->powerHint(module, call.number, data);
            }
            break;
        case Call::kShow:
            showPowerFiles();
            break;
    }
}

power_module* loadModule(const PowerctlArguments& arguments) {
    const hw_module_t* common = nullptr;
    char error[512];
    const int status =
        arguments.moduleDir
            ? hw_get_module_from(arguments.moduleDir->c_str(), POWER_HARDWARE_MODULE_ID, &common,
                                 error, sizeof error)
            : hw_get_module(POWER_HARDWARE_MODULE_ID, &common, error, sizeof error);
    if (status != 0)
        fail(error);
    // The power module starts with its header, as every module does.
    return reinterpret_cast<power_module*>(const_cast<hw_module_t*>(common));
}

}  // namespace

int main(int argc, char** argv) {
    // As the platform's launcher would: a module's own files and its log
    // never take a standard stream's number.
    startProgram("powerctl", ProgramKind::Command);
    PowerctlArguments arguments;
    std::string problem;
    if (parsePowerctlArguments(argc, argv, &arguments, &problem) != android::OK)
        usageError(problem);
    if (arguments.help) {
        print(kPowerctlHelp);
        return 0;
    }
    // A read-back alone needs no module.
    const bool onlyShow = std::all_of(arguments.calls.begin(), arguments.calls.end(),
                                      [](const Call& call) { return call.kind == Call::kShow; });
    if (onlyShow) {
        for (size_t i = 0; i < arguments.calls.size(); ++i)
            showPowerFiles();
        return 0;
    }
    power_module* module = loadModule(arguments);
    for (const Call& call : arguments.calls)
        makeCall(module, call);
    return 0;
}
