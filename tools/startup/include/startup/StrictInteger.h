#pragma once

#include <optional>

// A whole decimal integer from low to high and nothing else: none for empty
// text, trailing characters or a value out of the range, which is never
// clamped into it.
std::optional<long long> parseStrictInteger(const char* text, long long low, long long high);
