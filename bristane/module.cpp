#include "power_module.h"

namespace {

hw_module_methods_t power_module_methods = {nullptr};

}  // namespace

// The one name the library exports; the loader finds the module through it.
extern "C" {
__attribute__((visibility("default"))) boost_power_module HMI = {
    {
        {
            HARDWARE_MODULE_TAG,
            POWER_MODULE_API_VERSION_0_2,
            HARDWARE_HAL_API_VERSION,
            POWER_HARDWARE_MODULE_ID,
            "Tarsel Power HAL",
            "The Quillmoor Project",
            &power_module_methods,
            nullptr,
            {},
        },
        module_init,
        module_set_interactive,
        module_power_hint,
    },
    // Writers first: a close or reopen must not wait behind a stream of
    // pulses.
    PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP,
    -1,
    0,
    0,
};
}
