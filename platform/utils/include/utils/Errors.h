#pragma once

#include <cerrno>
#include <cstdint>

namespace android {

// Status of an operation: 0 on success, a negative code otherwise.
using status_t = int32_t;

enum : status_t {
    OK = 0,
    NO_ERROR = 0,
    UNKNOWN_ERROR = INT32_MIN,
    NO_MEMORY = -ENOMEM,
    INVALID_OPERATION = -ENOSYS,
    BAD_VALUE = -EINVAL,
    BAD_TYPE = INT32_MIN + 1,
    NAME_NOT_FOUND = -ENOENT,
    PERMISSION_DENIED = -EPERM,
    NO_INIT = -ENODEV,
    ALREADY_EXISTS = -EEXIST,
    DEAD_OBJECT = -EPIPE,
    FAILED_TRANSACTION = INT32_MIN + 2,
    NOT_ENOUGH_DATA = -ENODATA,
    UNKNOWN_TRANSACTION = -EBADMSG,
};

}  // namespace android
