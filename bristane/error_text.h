#pragma once

// The C library's text for an error number, without touching errno's
// meaning for the caller and whichever strerror_r the library has.

#include <cstddef>

constexpr size_t kErrorTextSize = 80;

const char* error_text(int error, char (&buffer)[kErrorTextSize]);

// The two shapes of strerror_r's result: the GNU one returns the text (which
// may not be in the buffer), the XSI one returns 0 or an error.
const char* strerror_r_text(char* result, char (&buffer)[kErrorTextSize], int error);
const char* strerror_r_text(int result, char (&buffer)[kErrorTextSize], int error);
