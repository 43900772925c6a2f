#pragma once

#include <utils/Errors.h>
#include <utils/Export.h>

namespace android {

// A short English description of status, for error lines.
ANDROID_API const char* statusText(status_t status);

}  // namespace android
