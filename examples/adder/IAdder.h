#pragma once

// The adder's interface: what a caller and the service agree on. Every
// call begins with the interface token, the descriptor below.

#include <binder/IBinder.h>

namespace adder {

constexpr const char kDescriptor[] = "tarsel.example.IAdder";

enum : uint32_t {
    // i32 a, i32 b; the reply is i32 a + b.
    ADD = android::IBinder::FIRST_CALL_TRANSACTION,
};

}  // namespace adder
