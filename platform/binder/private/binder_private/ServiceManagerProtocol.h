#pragma once

#include <cstddef>
#include <cstdint>

// The transactions the service manager answers, shared by its client side in
// libbinder and the manager itself.
namespace android::service_manager_protocol {

enum Code : uint32_t {
    // data: s16 name. reply: the binder registered under name, or null.
    kCheckService = 1,
    // data: i32 index of the first name wanted. reply: i32 1 when names
    // follow this page, 0 when it is the last; then one s16 per name, in the
    // manager's order. A page stays well inside a message's limit.
    kListServices = 2,
    // data: s16 name, binder. status: OK, ALREADY_EXISTS, PERMISSION_DENIED,
    // BAD_VALUE for a name that is not accepted (see kMaxNameLength).
    kAddService = 3,
};

// The longest name accepted, in UTF-16 units. Names are also refused when
// empty or holding a control character (below 0x20, or 0x7F), which would
// forge lines in a listing.
constexpr size_t kMaxNameLength = 255;

}  // namespace android::service_manager_protocol
