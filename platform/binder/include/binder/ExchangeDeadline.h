#pragma once

#include <chrono>

#include <utils/Export.h>

namespace android {

// How long an exchange that the platform bounds may wait for its peer: a
// connect, the manager's ping, check and list, a descriptor query, a host's
// look, the manager's notice. Far beyond a working peer's answer, even a
// flooded one's, and short enough that a peer that never answers (held
// still, say) holds no one up for long. A sanitizer makes every process many
// times slower.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::chrono::milliseconds kExchangeDeadline{20000};
#else
constexpr std::chrono::milliseconds kExchangeDeadline{2000};
#endif

// The deadline in force: kExchangeDeadline, or the milliseconds that
// TARSEL_EXCHANGE_DEADLINE_MS gives (1 to 600000), read once, for a machine
// many times slower than any the platform serves on, such as an emulated
// guest under load.
ANDROID_API std::chrono::milliseconds exchangeDeadline();

}  // namespace android
