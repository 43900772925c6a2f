#pragma once

#include <hardware/power.h>

namespace testsupport {

// The project's power module, found in the build's lib/tarsel/hw through the
// platform's loader as the platform finds it. Throws std::runtime_error
// carrying the loader's error line when the loader refuses.
power_module* load_power_module();

}  // namespace testsupport
