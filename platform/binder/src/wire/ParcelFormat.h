#pragma once

#include <cstddef>
#include <cstdint>

#include <binder/Parcel.h>

// The encoding of one parcel value: u32 type tag, then
//   Int32: 4 bytes;
//   String16, InterfaceToken: u32 unit count, the units as u16, padded to 4;
//   Binder: u32 flag (0 null, 1 present), then u32 pid and u32 object id.
namespace android::parcel_format {

struct Value {
    Parcel::Type type;
    size_t size;    // bytes of the whole value, tag included
    size_t bodyAt;  // where the bytes after the tag start
};

// Decodes the value starting at offset at; false when the bytes there are
// not a complete, well-formed value.
bool valueAt(const uint8_t* data, size_t size, size_t at, Value* value);

constexpr size_t kTagSize = 4;

// Bytes of a string value of the given unit count, tag included.
size_t stringValueSize(size_t units);

}  // namespace android::parcel_format
