#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <utils/Errors.h>
#include <utils/Export.h>
#include <utils/String16.h>
#include <utils/StrongPointer.h>

namespace android {

class IBinder;
class ParcelObjects;
class TextOutput;

// A sequence of typed values: what a transaction carries and what its reply
// returns. Each value keeps its type from writer to reader, so a parcel can
// be printed and every read is checked against the value actually there.
class ANDROID_API Parcel {
public:
    enum class Type : uint32_t {
        Int32 = 1,
        String16 = 2,
        InterfaceToken = 3,
        Binder = 4,
    };

    Parcel();
    ~Parcel();
    Parcel(const Parcel& other);
    Parcel& operator=(const Parcel& other);

    status_t writeInterfaceToken(const String16& descriptor);
    status_t writeInt32(int32_t value);
    status_t writeString16(const String16& text);
    status_t writeStrongBinder(const sp<IBinder>& binder);
    // Appends a copy of every value of other, in order.
    status_t appendFrom(const Parcel& other);

    // Each read takes the next value when it has the asked type; otherwise it
    // fails (BAD_TYPE, NOT_ENOUGH_DATA) and the position does not move.
    status_t readInterfaceToken(String16* descriptor) const;
    status_t readInt32(int32_t* value) const;
    int32_t readInt32() const;
    status_t readString16(String16* text) const;
    String16 readString16() const;
    status_t readStrongBinder(sp<IBinder>* binder) const;
    sp<IBinder> readStrongBinder() const;

    // Writes the values as text: Parcel(token "D", i32 -7, s16 "x", binder null).
    // No flags are defined; callers pass 0.
    void print(TextOutput& to, uint32_t flags = 0) const;

    // The encoded values, as the transport carries them.
    const uint8_t* data() const;
    size_t dataSize() const;
    // Replaces the contents with received bytes, after checking that they are
    // a well-formed sequence of values. On failure the parcel is left empty.
    status_t setData(const uint8_t* bytes, size_t size);
    size_t dataPosition() const { return mPosition; }
    void setDataPosition(size_t position) const { mPosition = position; }
    size_t valueCount() const { return mCount; }
    void freeData();

private:
    friend class ParcelObjects;

    std::vector<uint8_t> mData;
    size_t mCount = 0;
    mutable size_t mPosition = 0;
};

}  // namespace android
