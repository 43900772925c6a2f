#pragma once

#include <cstdint>

// On the socket stand-in, what a process tells the process that serves an
// object it holds: a request to the object with one of these codes and no
// payload, answered with an empty reply. The sender's credentials name the
// holder. Its own binders that a process sends another are held for that
// process as they go; a holder takes a reference itself only on an object
// another process handed it, and gives back each it took or was handed.
namespace android::reference_protocol {

constexpr uint32_t kAcquire = 0x5F414351;  // "_ACQ"
constexpr uint32_t kRelease = 0x5F52454C;  // "_REL"

}  // namespace android::reference_protocol
