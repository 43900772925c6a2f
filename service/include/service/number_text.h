#pragma once

#include <cstdint>

namespace service {

// Reads a decimal integer as the C library's atoi does on a 32-bit target:
// leading white space, an optional sign, then digits; text that is not a
// number gives 0, and values beyond the 32-bit range saturate at its limits.
int32_t parse_int32(const char* text);

}  // namespace service
