/*
 * Converts text between UTF-8 and UTF-16 and puts U+FFFD where the input is malformed, so bad text
 * never stops a conversion. Each direction walks its input once, works out one code point at a
 * time and appends it in the other form. The append helpers check nothing: they rely on their
 * callers to pass code points up to U+10FFFF that are not surrogates. Input ends at length alone,
 * so an embedded NUL is converted like any other character.
 */
#include "Unicode.h"

#include <cstdint>

namespace android::unicode {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct LeadInfo {
    size_t length;  // 0: not a lead byte
    uint8_t secondMin;
    uint8_t secondMax;
};

// The ranges of Unicode's table of well-formed UTF-8: the second byte's range
// is what rules out overlong forms, surrogates and values past U+10FFFF.
LeadInfo leadInfo(uint8_t lead) {
    if (lead < 0x80)
        return {1, 0, 0};
    if (lead >= 0xC2 && lead <= 0xDF)
        return {2, 0x80, 0xBF};
    if (lead == 0xE0)
        return {3, 0xA0, 0xBF};
    // Must be tested before the 0xE1 to 0xEF range, which contains it and would let surrogates
    // through.
    if (lead == 0xED)
        return {3, 0x80, 0x9F};
    if (lead >= 0xE1 && lead <= 0xEF)
        return {3, 0x80, 0xBF};
    if (lead == 0xF0)
        return {4, 0x90, 0xBF};
    if (lead >= 0xF1 && lead <= 0xF3)
        return {4, 0x80, 0xBF};
    if (lead == 0xF4)
        return {4, 0x80, 0x8F};
    // Continuation bytes (0x80 to 0xBF), 0xC0, 0xC1 and 0xF5 upwards cannot start a sequence.
    return {0, 0, 0};
}

void appendUtf16(std::u16string& out, char32_t c) {
    if (c <= 0xFFFF) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    // The 20 bits left are split in two halves of ten: U+1F600 gives 0xF600, then 0xD83D and
    // 0xDE00.
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

bool isHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

std::u16string utf8ToUtf16(const char* text, size_t length) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    std::u16string out;
    // Enough for any input, since no sequence yields more units than it has bytes.
    out.reserve(length);
    size_t i = 0;
    while (i < length) {
        const LeadInfo info = leadInfo(bytes[i]);
        if (info.length == 0) {
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;
            continue;
        }
        if (info.length == 1) {
            out.push_back(bytes[i++]);
            continue;
        }
        // Keeps the lead byte's payload bits: the mask is 0x1F, 0x0F or 0x07 for lengths 2, 3 and
        // 4. E2 82 AC starts as 0x2 and grows to 0x82, then 0x20AC.
        char32_t c = bytes[i] & (0x7F >> info.length);
        size_t taken = 1;
        for (; taken < info.length && i + taken < length; ++taken) {
            const uint8_t b = bytes[i + taken];
            const uint8_t min = taken == 1 ? info.secondMin : 0x80;
            const uint8_t max = taken == 1 ? info.secondMax : 0xBF;
            if (b < min || b > max)
                break;
            c = (c << 6) | (b & 0x3F);
        }
        // A broken sequence is replaced once; decoding resumes at the byte
        // that broke it, which may start a valid sequence.
        appendUtf16(out, taken == info.length ? c : kReplacement);
        // At least 1, so the loop always advances. E2 82 41 takes two bytes for one U+FFFD, then
        // reads 41 as 'A'.
        i += taken;
    }
    return out;
}

std::string utf16ToUtf8(const char16_t* units, size_t length) {
    std::string out;
    out.reserve(length);
    for (size_t i = 0; i < length; ++i) {
        char32_t c = units[i];
        if (isHighSurrogate(c) && i + 1 < length && isLowSurrogate(units[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(c) || isLowSurrogate(c)) {
            c = kReplacement;
        }
        appendUtf8(out, c);
    }
    return out;
}

}  // namespace android::unicode
