/*
 * Writes a parcel's values as text on one line and hands it to the TextOutput in a single call.
 * print steps through the buffer from its start with valueAt, and appendValue formats each value
 * by its type, as in Parcel(i32 5, s16 "hi", binder 1200:7). The read position is neither used nor
 * moved.
 */
#include <binder/Parcel.h>
#include <utils/ControlCharacter.h>
#include <utils/TextOutput.h>

#include <string>

#include "wire/ParcelFormat.h"
#include "wire/Wire.h"

namespace android {

namespace {

void appendDecimal(std::string& out, uint32_t value) {
    out += std::to_string(value);
}

// Printable ASCII stands as itself (quote and backslash escaped); every other
// unit is \uXXXX, so the text shows exactly which units the string holds.
void appendQuoted(std::string& out, const uint8_t* units, uint32_t count) {
    static const char kHex[] = "0123456789abcdef";
    out += '"';
    for (uint32_t i = 0; i < count; ++i) {
        const uint16_t unit = wire::get16(units + 2 * i);
        if (unit < 0x80 && !isControlCharacter(unit)) {
            if (unit == '"' || unit == '\\')
                out += '\\';
            out += static_cast<char>(unit);
        } else {
            const char escape[] = {'\\',
                                   'u',
                                   kHex[unit >> 12],
                                   kHex[(unit >> 8) & 0xF],
                                   kHex[(unit >> 4) & 0xF],
                                   kHex[unit & 0xF]};
            out.append(escape, sizeof escape);
        }
    }
    out += '"';
}

void appendValue(std::string& out, const uint8_t* data, const parcel_format::Value& value) {
    const uint8_t* body = data + value.bodyAt;
    switch (value.type) {
        case Parcel::Type::Int32:
            out += "i32 ";
            // The cast brings the sign back: the word 0xFFFFFFFF prints as -1.
            out += std::to_string(static_cast<int32_t>(wire::get32(body)));
            break;
        case Parcel::Type::String16:
        case Parcel::Type::InterfaceToken:
            out += value.type == Parcel::Type::String16 ? "s16 " : "token ";
            appendQuoted(out, body + 4, wire::get32(body));
            break;
        case Parcel::Type::Binder:
            out += "binder ";
            // The first word is the null flag; process and object follow it only when it is 1.
            if (wire::get32(body) == 0) {
                out += "null";
            } else {
                appendDecimal(out, wire::get32(body + 4));
                out += ':';
                appendDecimal(out, wire::get32(body + 8));
            }
            break;
    }
}

}  // namespace

void Parcel::print(TextOutput& to, uint32_t /*flags*/) const {
    std::string text = "Parcel(";
    // Only a first guess to spare reallocations; the text may outgrow it, since an escaped unit
    // turns 2 bytes into 6 characters.
    text.reserve(mData.size() * 2 + 16);
    parcel_format::Value value;
    // Ends when at reaches the end of the data, where valueAt returns false. An empty parcel stops
    // at once and prints as Parcel().
    for (size_t at = 0; parcel_format::valueAt(mData.data(), mData.size(), at, &value);
         at += value.size) {
        if (at != 0)
            text += ", ";
        appendValue(text, mData.data(), value);
    }
    text += ')';
    to.print(text.data(), text.size());
}

}  // namespace android
