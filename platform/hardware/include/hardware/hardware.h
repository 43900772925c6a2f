#pragma once

// Hardware modules: shared libraries that export one record, HMI, which
// starts with this header.

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define HARDWARE_API __attribute__((visibility("default")))

#define HARDWARE_MAKE_TAG(a, b, c, d) \
    ((uint32_t)(a) << 24 | (uint32_t)(b) << 16 | (uint32_t)(c) << 8 | (uint32_t)(d))
#define HARDWARE_MODULE_TAG HARDWARE_MAKE_TAG('H', 'W', 'M', 'T')

// The name every module exports its record under.
#define HAL_MODULE_INFO_SYM_AS_STR "HMI"

struct hw_module_t;

struct hw_module_methods_t {
    // Opens a device of the module; modules without devices leave it null.
    int (*open)(const struct hw_module_t* module, const char* id, void** device);
};

struct hw_module_t {
    uint32_t tag;
    uint16_t module_api_version;
    uint16_t hal_api_version;
    const char* id;
    const char* name;
    const char* author;
    struct hw_module_methods_t* methods;
    // The library handle, set by the loader.
    void* dso;
    uint32_t reserved[25];
};

// Opens DIR/ID.default.so, finds its HMI record and checks its tag and id.
// Returns 0 and the record, or a negative errno value and a one-line
// message in `error` (cut to error_size bytes).
HARDWARE_API int hw_get_module_from(const char* dir, const char* id,
                                    const struct hw_module_t** module, char* error,
                                    size_t error_size);

// hw_get_module_from on the module directory: hw/ beside the library this
// loader was loaded from, so that a tree of programs, libraries and modules
// works wherever it is put.
HARDWARE_API int hw_get_module(const char* id, const struct hw_module_t** module, char* error,
                               size_t error_size);

#ifdef __cplusplus
}
#endif

#if UINTPTR_MAX == 0xFFFFFFFFu
// The layout modules built for 32-bit targets rely on.
#ifdef __cplusplus
#define HARDWARE_STATIC_ASSERT static_assert
#else
#define HARDWARE_STATIC_ASSERT _Static_assert
#endif
HARDWARE_STATIC_ASSERT(sizeof(struct hw_module_t) == 128, "module header is 128 bytes");
HARDWARE_STATIC_ASSERT(offsetof(struct hw_module_t, tag) == 0, "tag at 0");
HARDWARE_STATIC_ASSERT(offsetof(struct hw_module_t, module_api_version) == 4, "version at 4");
HARDWARE_STATIC_ASSERT(offsetof(struct hw_module_t, hal_api_version) == 6, "version at 6");
HARDWARE_STATIC_ASSERT(offsetof(struct hw_module_t, id) == 8, "id at 8");
HARDWARE_STATIC_ASSERT(offsetof(struct hw_module_t, name) == 12, "name at 12");
HARDWARE_STATIC_ASSERT(offsetof(struct hw_module_t, author) == 16, "author at 16");
HARDWARE_STATIC_ASSERT(offsetof(struct hw_module_t, methods) == 20, "methods at 20");
HARDWARE_STATIC_ASSERT(offsetof(struct hw_module_t, dso) == 24, "dso at 24");
HARDWARE_STATIC_ASSERT(offsetof(struct hw_module_t, reserved) == 28, "reserved at 28");
#endif
