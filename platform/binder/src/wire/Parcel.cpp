/*
 * Keeps a parcel as one vector of tagged values, appended at the end and read in order from
 * mPosition. Writes add whole values and keep mCount at their number. Typed reads go through
 * takeValue, which has the bounds and the type checked before the body is used. Bytes from
 * elsewhere enter through setData, which checks them from end to end first, and ParcelObjects puts
 * binder references into the same buffer.
 */
#include <binder/Parcel.h>

#include "wire/ParcelFormat.h"
#include "wire/ParcelObjects.h"
#include "wire/Wire.h"

namespace android {

using parcel_format::kTagSize;
using parcel_format::Value;

namespace {

void appendWord(std::vector<uint8_t>& data, uint32_t word) {
    const size_t at = data.size();
    data.resize(at + 4);
    wire::put32(data.data() + at, word);
}

void appendString(std::vector<uint8_t>& data, Parcel::Type type, const String16& text) {
    const size_t at = data.size();
    // The zero fill gives the padding after an odd number of units a fixed value. Pointers into
    // data are taken only after this, as the resize may move the buffer.
    data.resize(at + parcel_format::stringValueSize(text.size()), 0);
    wire::put32(data.data() + at, static_cast<uint32_t>(type));
    wire::put32(data.data() + at + kTagSize, static_cast<uint32_t>(text.size()));
    uint8_t* units = data.data() + at + kTagSize + 4;
    for (size_t i = 0; i < text.size(); ++i)
        wire::put16(units + 2 * i, text.c_str()[i]);
}

// Believes the count it finds, so value must be one that valueAt accepted for these same bytes, as
// it is in takeString.
String16 stringAt(const uint8_t* data, const Value& value) {
    const uint32_t count = wire::get32(data + value.bodyAt);
    std::u16string units(count, u'\0');
    const uint8_t* in = data + value.bodyAt + 4;
    for (uint32_t i = 0; i < count; ++i)
        units[i] = static_cast<char16_t>(wire::get16(in + 2 * i));
    return String16(units.data(), units.size());
}

}  // namespace

Parcel::Parcel() = default;
Parcel::~Parcel() = default;
Parcel::Parcel(const Parcel& other) = default;
Parcel& Parcel::operator=(const Parcel& other) = default;

status_t Parcel::writeInterfaceToken(const String16& descriptor) {
    appendString(mData, Type::InterfaceToken, descriptor);
    ++mCount;
    return OK;
}

status_t Parcel::writeInt32(int32_t value) {
    appendWord(mData, static_cast<uint32_t>(Type::Int32));
    appendWord(mData, static_cast<uint32_t>(value));
    ++mCount;
    return OK;
}

status_t Parcel::writeString16(const String16& text) {
    appendString(mData, Type::String16, text);
    ++mCount;
    return OK;
}

// A null reference is the tag and a flag of 0, 8 bytes in all; a present one adds process and
// object and takes 16.
void ParcelObjects::write(Parcel& parcel, const std::optional<ObjectRef>& ref) {
    std::vector<uint8_t>& data = parcel.mData;
    appendWord(data, static_cast<uint32_t>(Parcel::Type::Binder));
    appendWord(data, ref.has_value() ? 1 : 0);
    if (ref.has_value()) {
        appendWord(data, ref->process);
        appendWord(data, ref->object);
    }
    ++parcel.mCount;
}

// Copies the other parcel's values whole, wherever its read position stands. This parcel's
// position stays put, so they are read after the values already here.
status_t Parcel::appendFrom(const Parcel& other) {
    mData.insert(mData.end(), other.mData.begin(), other.mData.end());
    mCount += other.mCount;
    return OK;
}

namespace {

// Finds the value at the read position; the position moves only when it has
// the wanted type.
status_t takeValue(const std::vector<uint8_t>& data, size_t* position, Parcel::Type type,
                   Value* value) {
    // Also the way a read past the last value ends: with nothing left, valueAt returns false.
    if (!parcel_format::valueAt(data.data(), data.size(), *position, value)) {
        return NOT_ENOUGH_DATA;
    }
    if (value->type != type)
        return BAD_TYPE;
    *position += value->size;
    return OK;
}

// Takes the next value as a string of the given type (text or token).
status_t takeString(const std::vector<uint8_t>& data, size_t* position, Parcel::Type type,
                    String16* text) {
    Value value;
    status_t status = takeValue(data, position, type, &value);
    if (status == OK)
        *text = stringAt(data.data(), value);
    return status;
}

}  // namespace

// Reading moves mPosition even though the method is const, so threads that share a parcel must not
// read it at the same time without a lock.
status_t Parcel::readInterfaceToken(String16* descriptor) const {
    return takeString(mData, &mPosition, Type::InterfaceToken, descriptor);
}

status_t Parcel::readInt32(int32_t* out) const {
    Value value;
    status_t status = takeValue(mData, &mPosition, Type::Int32, &value);
    if (status == OK)
        *out = static_cast<int32_t>(wire::get32(mData.data() + value.bodyAt));
    return status;
}

// A failed read gives 0, just as a stored 0 does; use the overload with a status where the
// difference matters.
int32_t Parcel::readInt32() const {
    int32_t value = 0;
    readInt32(&value);
    return value;
}

status_t Parcel::readString16(String16* text) const {
    return takeString(mData, &mPosition, Type::String16, text);
}

String16 Parcel::readString16() const {
    String16 text;
    readString16(&text);
    return text;
}

status_t ParcelObjects::read(const Parcel& parcel, std::optional<ObjectRef>* ref) {
    Value value;
    status_t status = takeValue(parcel.mData, &parcel.mPosition, Parcel::Type::Binder, &value);
    if (status != OK)
        return status;
    // The body is the flag, then process at 4 and object at 8. valueAt accepted a flag of 1 only
    // with those two words present.
    const uint8_t* body = parcel.mData.data() + value.bodyAt;
    if (wire::get32(body) == 0) {
        ref->reset();
    } else {
        *ref = ObjectRef{wire::get32(body + 4), wire::get32(body + 8)};
    }
    return OK;
}

const uint8_t* Parcel::data() const {
    return mData.data();
}

size_t Parcel::dataSize() const {
    return mData.size();
}

// The old contents go first, so a malformed input leaves the parcel empty, not half filled. For
// the same reason bytes must not point into this parcel's own data. A size of 0 succeeds and gives
// an empty parcel.
status_t Parcel::setData(const uint8_t* bytes, size_t size) {
    freeData();
    size_t count = 0;
    for (size_t at = 0; at < size; ++count) {
        Value value;
        if (!parcel_format::valueAt(bytes, size, at, &value))
            return BAD_VALUE;
        at += value.size;
    }
    mData.assign(bytes, bytes + size);
    mCount = count;
    return OK;
}

void Parcel::freeData() {
    mData.clear();
    mCount = 0;
    mPosition = 0;
}

}  // namespace android
