#pragma once

#include <sys/types.h>

#include <chrono>

#include <utils/Errors.h>

namespace android {

// Pings the context manager (handle 0) and waits for its answer until
// deadline: OK with replier set to the user the manager runs as, the ping's
// failure, or -ETIMEDOUT. Pings are made by one thread of the process's
// own, which a manager that never answers leaves waiting in the driver; a
// ping asked for meanwhile waits for that one's answer.
status_t pingManagerWithin(std::chrono::steady_clock::time_point deadline, uid_t* replier);

}  // namespace android
