/*
 * Maps a status to a constant name, trying the platform's own names first and the C library's
 * errno names after that.
 */
#include <utils/StatusName.h>

#include <cstring>

namespace android {

const char* statusName(status_t status) {
    switch (status) {
        // NO_ERROR has the same value, so it is named "OK" too and cannot have a case of its own.
        case OK:
            return "OK";
        case UNKNOWN_ERROR:
            return "UNKNOWN_ERROR";
        case NO_MEMORY:
            return "NO_MEMORY";
        case INVALID_OPERATION:
            return "INVALID_OPERATION";
        case BAD_VALUE:
            return "BAD_VALUE";
        case BAD_TYPE:
            return "BAD_TYPE";
        case NAME_NOT_FOUND:
            return "NAME_NOT_FOUND";
        case PERMISSION_DENIED:
            return "PERMISSION_DENIED";
        case NO_INIT:
            return "NO_INIT";
        case ALREADY_EXISTS:
            return "ALREADY_EXISTS";
        case DEAD_OBJECT:
            return "DEAD_OBJECT";
        case FAILED_TRANSACTION:
            return "FAILED_TRANSACTION";
        case NOT_ENOUGH_DATA:
            return "NOT_ENOUGH_DATA";
        case UNKNOWN_TRANSACTION:
            return "UNKNOWN_TRANSACTION";
        // The lower bound keeps -status from overflowing, as INT32_MIN has no positive
        // counterpart. -ETIMEDOUT lands here and is looked up as ETIMEDOUT.
        default:
            break;
    }
    // Null for a number the C library has no errno of.
    return status < 0 && status > UNKNOWN_ERROR ? strerrorname_np(-status) : nullptr;
}

}  // namespace android
