#include "power_module.h"

namespace {

hw_module_methods_t power_module_methods = {nullptr};

// Writers first where the C library offers it: a close or reopen must not
// wait behind a stream of pulses.
#ifdef PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP
constexpr pthread_rwlock_t kPulseLockInitializer =
    PTHREAD_RWLOCK_WRITER_NONRECURSIVE_INITIALIZER_NP;
#else
constexpr pthread_rwlock_t kPulseLockInitializer = PTHREAD_RWLOCK_INITIALIZER;
#endif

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
    kPulseLockInitializer,
    -1,
    0,
    0,
};
}
