#pragma once

#include <cstdint>

#include <binder/IBinder.h>
#include <utils/StrongPointer.h>

// How a binder travels in a parcel: the process that serves it and the
// object's id in that process.
namespace android {

// The pid of a reference that is a handle of the binder driver.
constexpr uint32_t kDriverHandle = 0;

struct BinderRef {
    uint32_t pid = 0;
    uint32_t objectId = 0;
};

// The reference that reaches binder from any process: a local object is
// published in this process's object table. False for a binder of a kind
// that cannot travel.
bool toBinderRef(const sp<IBinder>& binder, BinderRef* ref);

// The local object when ref names one of this process, a proxy otherwise.
sp<IBinder> fromBinderRef(const BinderRef& ref);

}  // namespace android
