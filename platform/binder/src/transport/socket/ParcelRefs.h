#pragma once

#include <vector>

#include <binder/Parcel.h>

#include "wire/ObjectRef.h"

namespace android {

// Each binder a parcel holds, in order; the nulls left out. A parcel that
// stops being well formed gives those before that point.
std::vector<ObjectRef> refsIn(const Parcel& parcel);

}  // namespace android
