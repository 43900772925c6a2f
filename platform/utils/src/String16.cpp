/*
 * Builds UTF-16 text; the constructors from 8-bit text all end in one utf8ToUtf16 call.
 */
#include <utils/String16.h>
#include <utils/String8.h>

#include <cstring>

#include "Unicode.h"

namespace android {

// Null gives length 0, as strlen must not see it.
String16::String16(const char* text) : String16(text, text ? strlen(text) : 0) {}

String16::String16(const char* text, size_t length) : mUnits(unicode::utf8ToUtf16(text, length)) {}

String16::String16(const char16_t* units, size_t length) : mUnits(units, length) {}

String16::String16(const String8& text) : String16(text.c_str(), text.size()) {}

}  // namespace android
