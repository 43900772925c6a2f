/*
 * Parses with strtoll, clearing errno first because overflow shows there and success leaves an
 * older value in place; null text gives none.
 */
#include <startup/StrictInteger.h>

#include <cerrno>
#include <cstdlib>

std::optional<long long> parseStrictInteger(const char* text, long long low, long long high) {
    if (text == nullptr || *text == '\0')
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long value = strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high)
        return std::nullopt;
    return value;
}
