#pragma once

// Power modules: the module header, then three entry points.

#include <hardware/hardware.h>

#ifdef __cplusplus
extern "C" {
#endif

#define POWER_HARDWARE_MODULE_ID "power"

#define POWER_MODULE_API_VERSION_0_2 0x0002
#define HARDWARE_HAL_API_VERSION 0x0100

typedef int32_t power_hint_t;

#define POWER_HINT_VSYNC 1
#define POWER_HINT_INTERACTION 2
#define POWER_HINT_VIDEO_ENCODE 3
#define POWER_HINT_CPU_BOOST 4

struct power_module {
    struct hw_module_t common;
    void (*init)(struct power_module* module);
    // on is non-zero when the device becomes interactive.
    void (*setInteractive)(struct power_module* module, int32_t on);
    // data is a number carried in a pointer-sized value, never dereferenced.
    void (*powerHint)(struct power_module* module, power_hint_t hint, void* data);
};

#ifdef __cplusplus
}
#endif

#if UINTPTR_MAX == 0xFFFFFFFFu
HARDWARE_STATIC_ASSERT(offsetof(struct power_module, init) == 128, "init right after the header");
HARDWARE_STATIC_ASSERT(offsetof(struct power_module, setInteractive) == 132,
                       "setInteractive at 132");
HARDWARE_STATIC_ASSERT(offsetof(struct power_module, powerHint) == 136, "powerHint at 136");
#endif
