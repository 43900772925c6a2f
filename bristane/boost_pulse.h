#pragma once

// Boost pulses: the governor's boost-pulse file, opened lazily under the
// record's lock and kept open until a pulse write to it fails.

#include <cstdint>

#include "power_module.h"

// Opens the running governor's boost-pulse file unless one is open,
// re-reading and re-tuning the governor; failures are logged.
void open_pulse_file(boost_power_module* module);
// Writes the decimal text of value to the boost-pulse file, opening it
// first if need be; a failed write closes it for the next pulse to reopen.
void send_boost_pulse(boost_power_module* module, int32_t value);
