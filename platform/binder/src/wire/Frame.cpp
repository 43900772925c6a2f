/*
 * Turns a transaction's Header into 28 bytes and back, a u32 at a fixed offset for each field.
 * Both directions use the same offsets, so moving one changes what the two ends of a connection
 * must agree on.
 */
#include "wire/Frame.h"

#include "wire/Wire.h"

namespace android::frame {

namespace {
enum Field : size_t {
    kMagicAt = 0,
    kKindAt = 4,
    kObjectAt = 8,
    kCodeAt = 12,
    kFlagsAt = 16,
    kStatusAt = 20,
    kSizeAt = 24
};
}

void encodeHeader(const Header& header, uint8_t* out) {
    wire::put32(out + kMagicAt, kMagic);
    wire::put32(out + kKindAt, static_cast<uint32_t>(header.kind));
    wire::put32(out + kObjectAt, header.objectId);
    wire::put32(out + kCodeAt, header.code);
    wire::put32(out + kFlagsAt, header.flags);
    wire::put32(out + kStatusAt, static_cast<uint32_t>(header.status));
    wire::put32(out + kSizeAt, header.payloadSize);
}

// A wrong magic or kind leaves header untouched, but an oversized payload is refused only after
// the fields are filled in: use header only when this returns true.
bool decodeHeader(const uint8_t* in, Kind expected, Header* header) {
    if (wire::get32(in + kMagicAt) != kMagic)
        return false;
    if (wire::get32(in + kKindAt) != static_cast<uint32_t>(expected))
        return false;
    header->kind = expected;
    header->objectId = wire::get32(in + kObjectAt);
    header->code = wire::get32(in + kCodeAt);
    header->flags = wire::get32(in + kFlagsAt);
    header->status = static_cast<status_t>(wire::get32(in + kStatusAt));
    header->payloadSize = wire::get32(in + kSizeAt);
    return header->payloadSize <= kMaxPayloadSize;
}

}  // namespace android::frame
