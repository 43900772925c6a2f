// What any peer receives: a frame header, then a parcel. Nothing in it may
// crash the decoder or make it read past the bytes it was given.
#include <cstdint>
#include <vector>

#include <binder/IBinder.h>
#include <binder/Parcel.h>
#include <utils/String16.h>
#include <utils/TextOutput.h>

#include "wire/Frame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using android::Parcel;
    if (size < android::frame::kHeaderSize)
        return 0;
    android::frame::Header header;
    for (auto kind : {android::frame::Kind::Request, android::frame::Kind::Reply}) {
        android::frame::decodeHeader(data, kind, &header);
    }
    // The payload on its own: exact copies, so a read past the end is seen.
    const size_t payload_size = size - android::frame::kHeaderSize;
    std::vector<uint8_t> payload(data + android::frame::kHeaderSize, data + size);
    Parcel parcel;
    if (parcel.setData(payload.data(), payload_size) != android::OK) {
        if (parcel.dataSize() != 0)
            __builtin_trap();
        return 0;
    }
    static android::TextOutput sink(-1);
    parcel.print(sink);
    sink.flush();
    // Every read, in turn, over the whole parcel.
    for (int round = 0; round < 4; ++round) {
        parcel.setDataPosition(0);
        for (size_t i = 0; i < parcel.valueCount() + 1; ++i) {
            android::String16 text;
            int32_t value;
            android::sp<android::IBinder> binder;
            const size_t before = parcel.dataPosition();
            android::status_t status;
            switch ((round + i) % 4) {
                case 0:
                    status = parcel.readInt32(&value);
                    break;
                case 1:
                    status = parcel.readString16(&text);
                    break;
                case 2:
                    status = parcel.readInterfaceToken(&text);
                    break;
                default:
                    status = parcel.readStrongBinder(&binder);
                    break;
            }
            if (status != android::OK && parcel.dataPosition() != before)
                __builtin_trap();
        }
    }
    Parcel copy;
    copy.appendFrom(parcel);
    if (copy.dataSize() != parcel.dataSize())
        __builtin_trap();
    return 0;
}
