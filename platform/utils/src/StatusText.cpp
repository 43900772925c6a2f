/*
 * Turns a status into words, with the platform's wording taking precedence over strerror's.
 */
#include <utils/StatusText.h>

#include <cstring>

namespace android {

const char* statusText(status_t status) {
    switch (status) {
        case OK:
            return "success";
        case UNKNOWN_ERROR:
            return "unknown error";
        case BAD_TYPE:
            return "value of the wrong type";
        case FAILED_TRANSACTION:
            return "transaction failed";
        case ALREADY_EXISTS:
            return "already registered";
        case PERMISSION_DENIED:
            return "permission denied";
        case DEAD_OBJECT:
            return "peer is gone";
        default:
            break;
    }
    // BAD_VALUE, for one, has no wording above and gets the system's text for EINVAL.
    return systemErrorText(status);
}

// UNKNOWN_ERROR is INT32_MIN, which cannot be negated, so it is kept from strerror along with zero
// and positive values.
const char* systemErrorText(status_t status) {
    // The other codes are negative errno values.
    return status < 0 && status != UNKNOWN_ERROR ? strerror(-status) : "unexpected status";
}

}  // namespace android
