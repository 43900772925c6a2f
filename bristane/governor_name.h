#pragma once

// The governor's name as last read, shared by every entry point. The entries
// may run on several threads, and module_init and module_set_interactive
// run without the record's lock, so the name is only ever copied whole,
// under a lock of its own.

#include <cstddef>

// Room for a name of at most 19 bytes and its terminator.
constexpr size_t kGovernorNameSize = 20;

// Replaces the name.
void store_governor_name(const char (&name)[kGovernorNameSize]);
// Copies the name as last stored (empty before the first store).
void copy_governor_name(char (&name)[kGovernorNameSize]);

// A governor is recognised by its name's prefix.
bool is_ondemand(const char* name);
bool is_interactive(const char* name);
