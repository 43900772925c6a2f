#include "power_module.h"

#include "boost_pulse.h"
#include "governor.h"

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

void module_init(power_module*) {
    // A failed read leaves the name as it was, and tuning works from that.
    read_governor();
    tune_governor();
}

void module_set_interactive(power_module*, int32_t on) {
    tune_interactivity(on != 0);
}

void module_power_hint(power_module* base, power_hint_t hint, void* data) {
    if (hint != POWER_HINT_INTERACTION && hint != POWER_HINT_CPU_BOOST)
        return;
    // data carries a number, never a pointer to follow; null stands for 1.
    const int32_t value = data ? static_cast<int32_t>(reinterpret_cast<intptr_t>(data)) : 1;
    send_boost_pulse(reinterpret_cast<boost_power_module*>(base), value);
}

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
