#pragma once

#include <string>

#include <utils/Errors.h>

// What the power module found and wrote, read back from /sys by this
// program itself: a line with the governor, then, for a governor the module
// tunes, a line "PATH: VALUE" for each of its tunables and a line with its
// boost-pulse file. Returns OK with the lines in text, or a negative errno
// when the governor cannot be read, with one line (without the program
// name) in problem.
android::status_t readPowerFiles(std::string* text, std::string* problem);
