#pragma once

// The CPU-frequency governor: its name as last read, and its tunables.

#include <cstddef>

// Room for a name of at most 19 bytes and its terminator.
constexpr size_t kGovernorNameSize = 20;

// Reads the governor of CPU 0 and publishes its name; 0, or -1 on failure
// (logged, the name left as it was).
int read_governor();
// Copies the name as last published, always one whole name.
void load_governor_name(char (&name)[kGovernorNameSize]);

bool is_ondemand(const char* name);
bool is_interactive(const char* name);

// Writes a value to a tunable in one write to a freshly opened file;
// failures are logged only.
void write_tunable(const char* path, const char* value);
// Writes the tuning set of the governor whose name was last read.
void tune_governor();
