/*
 * Converts between binders and the optional references a parcel stores, an absent reference
 * standing for a null binder in both directions.
 */
#include <binder/IBinder.h>
#include <binder/Parcel.h>

#include "objects/References.h"
#include "wire/ParcelObjects.h"

// The parcel's binder values, turned into binders here, above the wire.
namespace android {

status_t Parcel::writeStrongBinder(const sp<IBinder>& binder) {
    std::optional<ObjectRef> ref;
    // A binder that has no reference is refused before anything is written.
    if (binder != nullptr && !toObjectRef(binder, &ref.emplace()))
        return BAD_TYPE;
    ParcelObjects::write(*this, ref);
    return OK;
}

status_t Parcel::readStrongBinder(sp<IBinder>* binder) const {
    std::optional<ObjectRef> ref;
    const status_t status = ParcelObjects::read(*this, &ref);
    if (status == OK)
        *binder = ref.has_value() ? fromObjectRef(*ref) : nullptr;
    return status;
}

sp<IBinder> Parcel::readStrongBinder() const {
    sp<IBinder> binder;
    // The status is dropped, so a failed read and a null binder look the same.
    readStrongBinder(&binder);
    return binder;
}

}  // namespace android
