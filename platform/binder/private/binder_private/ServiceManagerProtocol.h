#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include <binder/Parcel.h>
#include <utils/ControlCharacter.h>
#include <utils/Errors.h>

// The transactions the service manager answers, shared by its client side in
// libbinder and the manager itself.
namespace android::service_manager_protocol {

// The object that answers them, in the manager's process.
constexpr uint32_t kManagerObject = 0;

enum Code : uint32_t {
    // data: s16 name. reply: the binder registered under name, or null.
    kCheckService = 1,
    // data: the cursor, as two i32 (high and low halves of a u64): 0 for
    // the first page, else the cursor of the page before. reply: i32 1 when
    // names follow this page, 0 when it is the last; the cursor of this page
    // (two i32); then one s16 per name, in the manager's order. A page stays
    // well inside a message's limit. The cursor is the registration number of
    // the page's last name: names are numbered from 1 as they are registered,
    // so that removals never move a name past a listing's cursor.
    kListServices = 2,
    // data: s16 name, binder. status: OK, ALREADY_EXISTS, PERMISSION_DENIED,
    // BAD_VALUE for a name that is not accepted (see kMaxNameLength),
    // kOverLimit past the registering user's limits, kOverProcessLimit
    // from one process too many.
    kAddService = 3,
};

// A registration past what its user may hold (see kMaxNamesPerUser).
constexpr status_t kOverLimit = -EDQUOT;
// A registration from one process more than the manager keeps for its
// user: each registering process held counts as one of the user's
// connections (ConnectionLimits::connectionsPerUser).
constexpr status_t kOverProcessLimit = -EMFILE;

// What a registering user other than root and the manager's own may hold at
// once: names, and their text in bytes of UTF-16.
constexpr size_t kMaxNamesPerUser = 4096;
constexpr size_t kMaxNameBytesPerUser = 1024 * 1024;

// The longest name accepted, in UTF-16 units.
constexpr size_t kMaxNameLength = 255;

// A name that prints as what it is: not empty, not too long, and without a
// control character, which would forge lines in a listing.
inline bool acceptableName(const std::u16string& name) {
    if (name.empty() || name.size() > kMaxNameLength)
        return false;
    for (char16_t unit : name) {
        if (isControlCharacter(unit))
            return false;
    }
    return true;
}

// A listing's cursor as kListServices carries it: two i32, the high half
// of the u64 first.
inline void writeCursor(Parcel* parcel, uint64_t cursor) {
    parcel->writeInt32(static_cast<int32_t>(cursor >> 32));
    parcel->writeInt32(static_cast<int32_t>(cursor & 0xFFFFFFFFu));
}

inline status_t readCursor(const Parcel& parcel, uint64_t* cursor) {
    int32_t high = 0, low = 0;
    status_t status = parcel.readInt32(&high);
    if (status == OK)
        status = parcel.readInt32(&low);
    if (status == OK)
        *cursor = (uint64_t{static_cast<uint32_t>(high)} << 32) | static_cast<uint32_t>(low);
    return status;
}

}  // namespace android::service_manager_protocol
