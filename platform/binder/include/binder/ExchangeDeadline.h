#pragma once

#include <chrono>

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

}  // namespace android
