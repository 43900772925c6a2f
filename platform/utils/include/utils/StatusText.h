#pragma once

#include <utils/Errors.h>
#include <utils/Export.h>

namespace android {

// Error text is made here and nowhere else.

// A short English description of status, for error lines: the platform's
// own words for its statuses ("already registered"), the system's for any
// other negative errno.
ANDROID_API const char* statusText(status_t status);

// The system's words for a negative errno, for the line that reports a
// failed system call ("Operation not permitted", not "permission denied").
ANDROID_API const char* systemErrorText(status_t status);

}  // namespace android
