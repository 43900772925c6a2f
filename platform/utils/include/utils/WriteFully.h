#pragma once

#include <cstddef>

#include <utils/Export.h>

namespace android {

// Writes every byte, going on after interruptions and short writes. Returns
// 0, or the errno of the write that failed (the rest is not written).
ANDROID_API int writeFully(int fd, const char* bytes, size_t size);

}  // namespace android
