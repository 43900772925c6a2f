#pragma once

#include <cstdint>

namespace android {

// What an event of the loop's epoll set points to: every source begins with
// its kind, and the loop dispatches on it.
enum class SourceKind : uint8_t { Wake, Listener, Watched, Peer };

struct LoopSource {
    explicit LoopSource(SourceKind of) : kind(of) {}
    const SourceKind kind;
};

}  // namespace android
