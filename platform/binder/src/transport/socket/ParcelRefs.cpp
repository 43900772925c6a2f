/*
 * Steps through a parcel value by value, each one's size leading to the next, and collects the
 * binders.
 */
#include "transport/socket/ParcelRefs.h"

#include "wire/ParcelFormat.h"
#include "wire/Wire.h"

namespace android {

std::vector<ObjectRef> refsIn(const Parcel& parcel) {
    std::vector<ObjectRef> refs;
    parcel_format::Value value;
    for (size_t at = 0; at < parcel.dataSize() &&
                        parcel_format::valueAt(parcel.data(), parcel.dataSize(), at, &value);
         at += value.size) {
        const uint8_t* body = parcel.data() + value.bodyAt;
        // The body's first word is 0 for a null binder; the next two make the ref.
        if (value.type == Parcel::Type::Binder && wire::get32(body) != 0)
            refs.push_back(ObjectRef{wire::get32(body + 4), wire::get32(body + 8)});
    }
    return refs;
}

}  // namespace android
