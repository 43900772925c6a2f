// What the binder driver hands a process: a transaction's bytes and its
// offsets list, both written by the sender. Input: one byte giving the
// number of offsets (up to 15), the offsets as 8-byte words, then the bytes.
// Nothing in them may crash the decoder, and what it accepts must survive
// being sent again unchanged.
#include <cstdint>
#include <cstring>
#include <vector>

#include <binder/Parcel.h>

#include "transport/driver/DriverParcel.h"

namespace {

constexpr uint32_t kSelf = 4242;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace android;
    if (size < 1)
        return 0;
    const size_t count = data[0] & 0x0F;
    if (size < 1 + count * sizeof(binder_size_t))
        return 0;
    // Exact copies, so that a read past either end is seen.
    std::vector<binder_size_t> offsets(count);
    if (count != 0)
        memcpy(offsets.data(), data + 1, count * sizeof(binder_size_t));
    const uint8_t* bytes = data + 1 + count * sizeof(binder_size_t);
    std::vector<uint8_t> copy(bytes, data + size);

    Parcel parcel;
    if (driver_parcel::decode(copy.data(), copy.size(), offsets.data(), offsets.size(), kSelf,
                              &parcel) != OK) {
        if (parcel.dataSize() != 0)
            __builtin_trap();
        return 0;
    }
    std::vector<uint8_t> sent;
    std::vector<binder_size_t> sentOffsets;
    if (driver_parcel::encode(parcel, kSelf, &sent, &sentOffsets) != OK)
        __builtin_trap();
    Parcel again;
    if (driver_parcel::decode(sent.data(), sent.size(), sentOffsets.data(), sentOffsets.size(),
                              kSelf, &again) != OK ||
        again.dataSize() != parcel.dataSize() ||
        (parcel.dataSize() != 0 && memcmp(again.data(), parcel.data(), parcel.dataSize()) != 0) ||
        sentOffsets.size() != offsets.size()) {
        __builtin_trap();
    }
    return 0;
}
