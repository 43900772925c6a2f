/*
 * Keeps 8-bit text in a std::string that each object owns, with conversion from UTF-16.
 */
#pragma once

#include <cstddef>
#include <string>

#include <utils/Export.h>

namespace android {

class String16;

// An 8-bit text value.
class ANDROID_API String8 {
public:
    String8() = default;
    String8(const char* text);  // NOLINT(google-explicit-constructor)
    // Takes exactly length bytes, zero bytes included; size() counts them, while a reader of
    // c_str() stops at the first.
    String8(const char* text, size_t length);
    // UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
    explicit String8(const String16& text);

    // The append calls return this object, so they can be chained.
    String8& append(const char* text);
    String8& append(const char* text, size_t length);
    String8& append(const String8& other);

    const char* c_str() const { return mText.c_str(); }
    size_t size() const { return mText.size(); }
    bool empty() const { return mText.empty(); }

    bool operator==(const String8& other) const { return mText == other.mText; }
    bool operator!=(const String8& other) const { return mText != other.mText; }

private:
    std::string mText;
};

}  // namespace android
