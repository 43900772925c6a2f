#pragma once

#include <utils/Errors.h>
#include <utils/Export.h>

namespace android {

// The name of a status as the platform spells it ("FAILED_TRANSACTION"),
// for a line that shows the number too; for a negative errno the platform
// has no name of its own for, the errno's name ("ETIMEDOUT"); null for any
// other value.
ANDROID_API const char* statusName(status_t status);

}  // namespace android
