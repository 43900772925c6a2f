#pragma once

#include <cstdint>

// The transactions the service manager answers, shared by its client side in
// libbinder and the manager itself.
namespace android::service_manager_protocol {

enum Code : uint32_t {
    // data: s16 name. reply: the binder registered under name, or null.
    kCheckService = 1,
    // data: nothing. reply: one s16 per name, in the manager's order.
    kListServices = 2,
    // data: s16 name, binder. status: OK, ALREADY_EXISTS, PERMISSION_DENIED.
    kAddService = 3,
};

}  // namespace android::service_manager_protocol
