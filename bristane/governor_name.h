#pragma once

// The governor name shared by all entries, which may run on several threads
// and, for module_init and module_set_interactive, without the module's lock.
// A sequence counter keeps readers from seeing half of two names.

#include <cstdint>

#include "governor.h"

struct governor_name_state {
    // Odd while a writer copies a name in.
    uint32_t sequence;
    uint32_t words[kGovernorNameSize / sizeof(uint32_t)];
};

extern governor_name_state governor_name;

void publish_governor_name(const char (&name)[kGovernorNameSize]);
