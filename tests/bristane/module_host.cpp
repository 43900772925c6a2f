// A host process of the power module that, unlike powerctl, leaves its
// standard streams as it was given them: the module must keep its own files
// off their numbers by itself.
//   bristane_module_host CALL... [exec COMMAND...]
//   CALL: init | hint HINT DATA
// exec replaces the process with COMMAND once the calls are made, so that
// COMMAND shows what a child of the host inherits.
#include <hardware/hardware.h>
#include <hardware/power.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const hw_module_t* common = nullptr;
    if (hw_get_module(POWER_HARDWARE_MODULE_ID, &common, nullptr, 0) != 0)
        return 1;
    auto* module = reinterpret_cast<power_module*>(const_cast<hw_module_t*>(common));
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "init") == 0) {
            module->init(module);
        } else if (strcmp(argv[i], "hint") == 0 && i + 2 < argc) {
            const auto hint = static_cast<int32_t>(strtol(argv[i + 1], nullptr, 10));
            const auto data = static_cast<intptr_t>(strtol(argv[i + 2], nullptr, 10));
            module->powerHint(module, hint, reinterpret_cast<void*>(data));
            i += 2;
        } else if (strcmp(argv[i], "exec") == 0 && i + 1 < argc) {
            execvp(argv[i + 1], argv + i + 1);
            return 127;
        } else {
            return 2;
        }
    }
    return 0;
}
