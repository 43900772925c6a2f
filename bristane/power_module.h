#pragma once

// The module's record: the platform's power module, then the state the
// hint entry keeps between calls.

#include <hardware/power.h>
#include <pthread.h>

#include <cstdint>

struct boost_power_module {
    power_module base;
    // Held exclusively to change pulse_fd or pulse_warned and over the lazy
    // open; pulse writes hold it shared, so no write meets a closed number.
    pthread_rwlock_t lock;
    int32_t pulse_fd;
    int32_t pulse_warned;
    // Counts successful opens, so that the recovery after a failed write
    // closes the descriptor that failed and never a fresh one that happens
    // to have the same number.
    uint32_t pulse_opens;
};

void module_init(power_module* module);
void module_set_interactive(power_module* module, int32_t on);
void module_power_hint(power_module* module, power_hint_t hint, void* data);

extern "C" boost_power_module HMI;
