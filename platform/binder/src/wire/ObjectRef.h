#pragma once

#include <cstdint>

namespace android {

// How a parcel names a binder object, whatever transport carries it: the
// process that serves the object and the object within that process. The
// socket stand-in names every object so, its own included (this process and
// the cookie the objects layer gave the object). The kernel driver names a
// remote object by a handle of this process's, with process 0, and its own
// objects by their cookies, with process set to this process.
struct ObjectRef {
    uint32_t process = 0;
    uint32_t object = 0;

    bool operator==(const ObjectRef& other) const {
        return process == other.process && object == other.object;
    }
};

}  // namespace android
