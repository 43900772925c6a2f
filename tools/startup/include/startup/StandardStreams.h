#pragma once

// Opens /dev/null on each of standard input, output and error that is
// closed, as a process launcher does, so that no file the program opens
// later takes a standard stream's number. False, with errno set, when
// /dev/null cannot be opened.
bool ensureStandardStreams();
