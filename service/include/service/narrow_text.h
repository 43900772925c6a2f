#pragma once

#include <utils/String16.h>
#include <utils/String8.h>

namespace service {

// Printable 8-bit text, one byte at most per UTF-16 unit: 0x01 to 0x7F stand
// as themselves, 0x0000 is dropped, anything from 0x80 up becomes '?'.
android::String8 to_narrow_text(const android::String16& text);

}  // namespace service
