#pragma once

#include <cstddef>
#include <cstdint>

#include <binder/ConnectionLimits.h>
#include <utils/Errors.h>

// The framing of a transaction on a connection: a fixed header of
// little-endian u32 fields, then the payload (the parcel's bytes).
namespace android::frame {

constexpr uint32_t kMagic = 0x52444E42;  // "BNDR"
constexpr size_t kHeaderSize = 7 * 4;

enum class Kind : uint32_t { Request = 1, Reply = 2 };

struct Header {
    Kind kind = Kind::Request;
    uint32_t objectId = 0;
    uint32_t code = 0;
    uint32_t flags = 0;
    status_t status = OK;
    uint32_t payloadSize = 0;
};

void encodeHeader(const Header& header, uint8_t* out);

// Reads a header of the expected kind; false when the bytes are not one
// (wrong magic or kind, a payload larger than kMaxPayloadSize).
bool decodeHeader(const uint8_t* in, Kind expected, Header* header);

}  // namespace android::frame
