#pragma once

#include <cstddef>

#include <utils/Export.h>

namespace android {

// Writes every byte, going on after interruptions and short writes; stops
// early only when the descriptor takes no more (its reader is gone).
ANDROID_API void writeFully(int fd, const char* bytes, size_t size);

}  // namespace android
