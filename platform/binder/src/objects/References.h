#pragma once

#include <binder/IBinder.h>
#include <utils/StrongPointer.h>

#include "wire/ObjectRef.h"

// Binders turned into the references a parcel carries, and back.
namespace android {

// The reference that reaches binder from any process: a local object is
// published in this process's object table. False for a binder of a kind
// that cannot travel.
bool toObjectRef(const sp<IBinder>& binder, ObjectRef* ref);

// The local object when ref names one of this process, a proxy otherwise.
sp<IBinder> fromObjectRef(const ObjectRef& ref);

}  // namespace android
