/*
 * Finds where a value in a parcel's bytes ends and whether it is complete. Reading, setData and
 * print step from value to value by the size worked out here, and string writes use the same
 * stringValueSize, so the two sides agree on padding.
 */
#include "wire/ParcelFormat.h"

#include "wire/Wire.h"

namespace android::parcel_format {

// Rounds the units up to a multiple of 4: 3 units are 6 bytes, (6 + 3) / 4 * 4 = 8, and the value
// takes 16.
size_t stringValueSize(size_t units) {
    return kTagSize + 4 + (units * 2 + 3) / 4 * 4;
}

bool valueAt(const uint8_t* data, size_t size, size_t at, Value* value) {
    // The first test keeps size - at from wrapping below zero.
    if (at > size || size - at < kTagSize + 4)
        return false;
    const size_t left = size - at;
    const uint32_t tag = wire::get32(data + at);
    const uint32_t first = wire::get32(data + at + kTagSize);
    value->bodyAt = at + kTagSize;
    switch (static_cast<Parcel::Type>(tag)) {
        case Parcel::Type::Int32:
            value->size = kTagSize + 4;
            break;
        case Parcel::Type::String16:
        case Parcel::Type::InterfaceToken:
            // Compare the count with what is left before sizing, so that no
            // arithmetic on a hostile count can overflow a 32-bit size_t.
            if (first > (left - kTagSize - 4) / 2)
                return false;
            value->size = stringValueSize(first);
            break;
        case Parcel::Type::Binder:
            if (first > 1)
                return false;
            value->size = first == 0 ? kTagSize + 4 : kTagSize + 12;
            break;
        default:
            return false;
    }
    // Catches missing padding: 3 units with 14 bytes left pass the count check, yet need 16.
    if (value->size > left)
        return false;
    value->type = static_cast<Parcel::Type>(tag);
    return true;
}

}  // namespace android::parcel_format
