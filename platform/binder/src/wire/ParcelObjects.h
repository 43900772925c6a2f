#pragma once

#include <optional>

#include <binder/Parcel.h>
#include <utils/Errors.h>

#include "wire/ObjectRef.h"

namespace android {

// A parcel's binder values as the references they hold: null (no value) or
// an object as a transport names it. The objects layer turns them into
// binders and back (Parcel::writeStrongBinder, readStrongBinder).
class ParcelObjects {
public:
    static void write(Parcel& parcel, const std::optional<ObjectRef>& ref);
    // Takes the next value when it is a binder; otherwise fails as every
    // read does, and the position does not move.
    static status_t read(const Parcel& parcel, std::optional<ObjectRef>* ref);
};

}  // namespace android
