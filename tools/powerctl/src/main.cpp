// powerctl: drives a power module by hand, as the platform would.
//   powerctl [--module-dir DIR] CALL...
//   CALL: init | interactive ON | hint HINT [DATA]

#include <hardware/power.h>
#include <startup/Program.h>
#include <startup/Report.h>

#include <string>

#include "PowerctlArguments.h"

namespace {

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
    }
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
    auto* module = reinterpret_cast<power_module*>(const_cast<hw_module_t*>(common));
    for (const Call& call : arguments.calls)
        makeCall(module, call);
    return 0;
}
