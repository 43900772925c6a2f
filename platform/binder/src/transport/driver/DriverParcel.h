#pragma once

#include <linux/android/binder.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include <binder/Parcel.h>
#include <utils/Errors.h>

#include "wire/ObjectRef.h"

// A parcel as the kernel's binder driver carries it: the parcel's own
// encoding, except that a present binder value holds a flat_binder_object
// after its tag and flag, and the transaction's offsets list names every such
// object, in order.
namespace android::driver_parcel {

// The bytes and offsets of parcel for a transaction. selfPid is this
// process: its references are local objects, sent as BINDER_TYPE_BINDER with
// the object id as pointer and cookie; references of pid 0 are driver
// handles. BAD_TYPE for a reference that cannot go through the driver.
status_t encode(const Parcel& parcel, uint32_t selfPid, std::vector<uint8_t>* data,
                std::vector<binder_size_t>* offsets);

// Rebuilds the parcel from a received transaction's bytes and offsets. A
// handle becomes the reference {0, handle}; one of this process's own
// objects, {selfPid, cookie}. A value that is not well formed, an object
// where no offset names one, an offset naming no object, or an object of
// another kind: BAD_VALUE (BAD_TYPE for the kind), with parcel left empty.
status_t decode(const uint8_t* data, size_t size, const binder_size_t* offsets, size_t count,
                uint32_t selfPid, Parcel* parcel);

}  // namespace android::driver_parcel
