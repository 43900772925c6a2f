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
    // from one process too many, kProcessUnseen when the manager cannot tie
    // the name to the registering process.
    kAddService = 3,
    // data: none. Forgets every name the sending process registered, as its
    // exit would, and lets go of their binders. status: OK, or
    // PERMISSION_DENIED when the manager cannot tell the sending process.
    kRemoveOwnServices = 4,
};

// The one transaction the manager sends: to the binder a name pointed at,
// once a trusted registrant has taken the name over. data: s16 name. Sent
// one-way (IBinder::FLAG_ONEWAY); a reply is not looked at. Any process may
// send any code to a binder, so a receiver believes only the manager's
// answer to kCheckService for the name, never the notice itself. '_TKN'.
constexpr uint32_t kNameTakenOver = 0x5F544B4E;

// The manager's requests carry a name and a binder, never megabytes: one
// announced past this is refused at its header.
constexpr uint32_t kMaxRequestSize = 64 * 1024;

// Names a list reply carries, in bytes of the reply: a page ends with the
// first name that reaches this, far inside a message's limit, yet few pages
// for a large registry.
constexpr size_t kListPageBytes = 256 * 1024;

// A registration past what its user may hold (see kMaxNamesPerUser).
constexpr status_t kOverLimit = -EDQUOT;
// A registration from one process more than the manager keeps for its
// user: each registering process held counts as one of the user's
// connections (ConnectionLimits::connectionsPerUser).
constexpr status_t kOverProcessLimit = -EMFILE;

// A registration that the manager cannot tie to the process sending it: on
// a kernel without SO_PEERPIDFD it tells processes by their start in /proc,
// and its /proc does not show that process.
constexpr status_t kProcessUnseen = -EACCES;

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
