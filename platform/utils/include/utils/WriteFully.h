#pragma once

#include <cstddef>

#include <utils/Errors.h>
#include <utils/Export.h>

namespace android {

// Writes every byte, going on after interruptions and short writes. Returns
// OK, or the negative errno of the write that failed (the rest is not
// written).
ANDROID_API status_t writeFully(int fd, const char* bytes, size_t size);

}  // namespace android
