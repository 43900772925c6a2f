/*
 * Translates parcels to and from the byte form that the driver carries, value by value. encode()
 * swaps each present binder reference for a flat_binder_object and records its offset;
 * decodeInto() goes the other way and accepts an object only at the next offset in the list, so
 * that bytes which merely look like one cannot become a reference. Other values are copied
 * unchanged by encode(), and go through the parcel's own reader in copyValue().
 */
#include "transport/driver/DriverParcel.h"

#include <cstring>

#include "wire/ParcelFormat.h"
#include "wire/ParcelObjects.h"
#include "wire/Wire.h"

namespace android::driver_parcel {

using parcel_format::kTagSize;
using parcel_format::Value;

namespace {

constexpr size_t kFlagSize = 4;
// Where a present binder value's flat object starts, from the value's tag.
constexpr size_t kObjectAt = kTagSize + kFlagSize;

void appendBytes(std::vector<uint8_t>* out, const uint8_t* bytes, size_t size) {
    out->insert(out->end(), bytes, bytes + size);
}

void appendWord(std::vector<uint8_t>* out, uint32_t word) {
    uint8_t bytes[4];
    wire::put32(bytes, word);
    appendBytes(out, bytes, sizeof bytes);
}

// The flat object for the reference {pid, id}.
bool flatObjectFor(uint32_t pid, uint32_t id, uint32_t selfPid, flat_binder_object* object) {
    *object = flat_binder_object{};
    if (pid == selfPid) {
        object->hdr.type = BINDER_TYPE_BINDER;
        object->binder = id;
        object->cookie = id;
        return true;
    }
    if (pid == 0) {
        object->hdr.type = BINDER_TYPE_HANDLE;
        object->handle = id;
        return true;
    }
    // The reference names another process by pid, which has no flat form here; encode() turns this
    // into BAD_TYPE.
    return false;
}

}  // namespace

status_t encode(const Parcel& parcel, uint32_t selfPid, std::vector<uint8_t>* data,
                std::vector<binder_size_t>* offsets) {
    // On failure both keep what was written before the bad value, so they are to be used only when
    // the result is OK.
    data->clear();
    offsets->clear();
    const uint8_t* bytes = parcel.data();
    const size_t size = parcel.dataSize();
    for (size_t at = 0; at < size;) {
        Value value;
        if (!parcel_format::valueAt(bytes, size, at, &value))
            return BAD_VALUE;
        const uint8_t* body = bytes + value.bodyAt;
        // A present binder's body is the flag 1, then pid, then id, each 4 bytes. An absent one
        // has no object and is copied like a plain value.
        if (value.type == Parcel::Type::Binder && wire::get32(body) == 1) {
            flat_binder_object object;
            if (!flatObjectFor(wire::get32(body + 4), wire::get32(body + 8), selfPid, &object))
                return BAD_TYPE;
            appendWord(data, static_cast<uint32_t>(Parcel::Type::Binder));
            appendWord(data, 1);
            // Taken after the tag and flag, so that it points at the object itself: two binders in
            // a row give 8 and 40, since the first fills 8 bytes plus a 24-byte object.
            offsets->push_back(data->size());
            appendBytes(data, reinterpret_cast<const uint8_t*>(&object), sizeof object);
        } else {
            appendBytes(data, bytes + at, value.size);
        }
        at += value.size;
    }
    return OK;
}

namespace {

// Appends the value at at, which is not a present binder, to parcel.
status_t copyValue(const uint8_t* data, size_t size, size_t at, Parcel* parcel, size_t* taken) {
    Value value;
    if (!parcel_format::valueAt(data, size, at, &value))
        return BAD_VALUE;
    // A lone value is checked and copied through the parcel's own reader.
    Parcel one;
    if (one.setData(data + at, value.size) != OK)
        return BAD_VALUE;
    *taken = value.size;
    return parcel->appendFrom(one);
}

// The reference a received flat object stands for.
status_t resolve(const flat_binder_object& object, uint32_t selfPid, ObjectRef* ref) {
    // The driver rewrites references on the way: an object of the sender arrives as a handle, and
    // a handle to an object of this process arrives as that object.
    switch (object.hdr.type) {
        case BINDER_TYPE_HANDLE:
            *ref = {0, object.handle};
            return OK;
        case BINDER_TYPE_BINDER:
            // Sent as the object id in both, by encode().
            if (object.binder != object.cookie || object.cookie > UINT32_MAX)
                return BAD_VALUE;
            *ref = {selfPid, static_cast<uint32_t>(object.cookie)};
            return OK;
        default:
            return BAD_TYPE;
    }
}

status_t decodeInto(const uint8_t* data, size_t size, const binder_size_t* offsets, size_t count,
                    uint32_t selfPid, Parcel* parcel) {
    size_t next = 0;
    for (size_t at = 0; at < size;) {
        if (size - at < kTagSize + kFlagSize)
            return BAD_VALUE;
        const bool binder = wire::get32(data + at) == static_cast<uint32_t>(Parcel::Type::Binder);
        if (!binder || wire::get32(data + at + kTagSize) != 1) {
            // Values without an object: no offset may point inside them.
            size_t taken = 0;
            if (status_t status = copyValue(data, size, at, parcel, &taken); status != OK)
                return status;
            // With a value at 0 that takes 12 bytes, an offset of 8 is refused here.
            if (next < count && offsets[next] < at + taken)
                return BAD_VALUE;
            at += taken;
            continue;
        }
        // The subtraction cannot wrap: the first check left at least kObjectAt bytes.
        if (size - at - kObjectAt < sizeof(flat_binder_object))
            return BAD_VALUE;
        if (next >= count || offsets[next] != at + kObjectAt)
            return BAD_VALUE;
        ++next;
        flat_binder_object object;
        // Copied out, because the bytes may not be aligned for the struct.
        memcpy(&object, data + at + kObjectAt, sizeof object);
        ObjectRef resolved;
        if (status_t status = resolve(object, selfPid, &resolved); status != OK)
            return status;
        ParcelObjects::write(*parcel, resolved);
        at += kObjectAt + sizeof object;
    }
    // An offset left over has named no object.
    return next == count ? OK : BAD_VALUE;
}

}  // namespace

status_t decode(const uint8_t* data, size_t size, const binder_size_t* offsets, size_t count,
                uint32_t selfPid, Parcel* parcel) {
    parcel->freeData();
    // decodeInto() appends as it goes, so a late failure leaves values that must be taken out
    // again.
    const status_t status = decodeInto(data, size, offsets, count, selfPid, parcel);
    if (status != OK)
        parcel->freeData();
    return status;
}

}  // namespace android::driver_parcel
