#pragma once

#include <sys/types.h>

#include <chrono>

#include <utils/Errors.h>

namespace android {

// Pings the context manager (handle 0) and waits for its answer until
// deadline: OK with replier set to the user the manager runs as, the ping's
// failure, or -ETIMEDOUT. The ping is made on a thread of its own, which a
// manager that never answers leaves waiting in the driver; later pings wait
// for that one's answer rather than start another.
status_t pingManagerWithin(std::chrono::steady_clock::time_point deadline, uid_t* replier);

}  // namespace android
