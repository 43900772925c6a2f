#pragma once

#include <cstddef>
#include <string>

#include <utils/Export.h>

namespace android {

class String8;

// A UTF-16 text value.
class ANDROID_API String16 {
public:
    String16() = default;
    // From 8-bit text read as UTF-8: every byte sequence that is not valid
    // UTF-8 becomes U+FFFD.
    explicit String16(const char* text);
    String16(const char* text, size_t length);
    String16(const char16_t* units, size_t length);
    explicit String16(const String8& text);

    const char16_t* c_str() const { return mUnits.c_str(); }
    size_t size() const { return mUnits.size(); }
    bool empty() const { return mUnits.empty(); }

    bool operator==(const String16& other) const { return mUnits == other.mUnits; }
    bool operator!=(const String16& other) const { return mUnits != other.mUnits; }
    bool operator<(const String16& other) const { return mUnits < other.mUnits; }

private:
    std::u16string mUnits;
};

}  // namespace android
