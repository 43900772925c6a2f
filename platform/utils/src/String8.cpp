/*
 * Builds and extends 8-bit text, with every append ending in the pointer and length form.
 */
#include <utils/String16.h>
#include <utils/String8.h>

#include <cstring>

#include "Unicode.h"

namespace android {

// Null becomes empty text.
String8::String8(const char* text) : mText(text ? text : "") {}

String8::String8(const char* text, size_t length) : mText(text, length) {}

String8::String8(const String16& text) : mText(unicode::utf16ToUtf8(text.c_str(), text.size())) {}

// Unlike the constructor, this needs a non-null text, since strlen reads it.
String8& String8::append(const char* text) {
    return append(text, strlen(text));
}

String8& String8::append(const char* text, size_t length) {
    mText.append(text, length);
    return *this;
}

String8& String8::append(const String8& other) {
    return append(other.c_str(), other.size());
}

}  // namespace android
