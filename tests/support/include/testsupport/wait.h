#pragma once

#include <chrono>
#include <functional>

namespace testsupport {

// Checks condition every few milliseconds until it holds or limit has
// passed; true when it held. The limit only bounds a hang: a test sets it
// long enough for a loaded machine.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);

}  // namespace testsupport
