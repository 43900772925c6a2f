#pragma once

// The CPU-frequency governor: reading its name, and its tunables.

// Reads the governor of CPU 0 and stores its name; 0, or -1 on failure
// (logged, the name left as it was).
int read_governor();

// Writes a value to a tunable in one write to a freshly opened file;
// failures are logged only.
void write_tunable(const char* path, const char* value);
// Writes the tuning set of the governor whose name was last read.
void tune_governor();
// The interactive governor's timer rate for interactive use or not; other
// governors have none.
void tune_interactivity(bool on);
