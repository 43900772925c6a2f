/*
 * Takes the exchange deadline from the environment once per process, or else kExchangeDeadline.
 */
#include <binder/ExchangeDeadline.h>

#include <cerrno>
#include <cstdlib>

namespace android {

namespace {

constexpr long kLongestMs = 600000;

std::chrono::milliseconds chosen() {
    const char* given = getenv("TARSEL_EXCHANGE_DEADLINE_MS");
    if (given == nullptr)
        return kExchangeDeadline;
    char* end = nullptr;
    // strtol leaves errno alone on success, so a stale error would reject a good value.
    errno = 0;
    const long ms = strtol(given, &end, 10);
    // "250" passes; "", "5s", "0" and "600001" give the default.
    if (errno != 0 || end == given || *end != '\0' || ms < 1 || ms > kLongestMs)
        return kExchangeDeadline;
    return std::chrono::milliseconds(ms);
}

}  // namespace

std::chrono::milliseconds exchangeDeadline() {
    // Initialized once, even with concurrent first callers; later changes to the variable go
    // unseen.
    static const std::chrono::milliseconds deadline = chosen();
    return deadline;
}

}  // namespace android
