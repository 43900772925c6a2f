/*
 * Overload resolution on the type strerror_r returns picks the matching strerror_r_text, so the
 * same call compiles with either C library.
 */
#include "error_text.h"

#include <cstdio>
#include <cstring>

const char* strerror_r_text(char* result, char (&)[kErrorTextSize], int) {
    return result;
}

const char* strerror_r_text(int result, char (&buffer)[kErrorTextSize], int error) {
    if (result != 0)
        snprintf(buffer, sizeof buffer, "Unknown error %d", error);
    return buffer;
}

const char* error_text(int error, char (&buffer)[kErrorTextSize]) {
    // Keeps the buffer a valid string even if strerror_r writes nothing.
    buffer[0] = '\0';
    return strerror_r_text(strerror_r(error, buffer, sizeof buffer), buffer, error);
}
