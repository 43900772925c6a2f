#pragma once

#include <utils/String16.h>
#include <utils/String8.h>

namespace service {

// Text as one field of a listing line: narrowed as to_narrow_text does, then
// each control character (android::isControlCharacter, the rule names are
// held to) written as \xHH, so that neither a name nor a descriptor can end
// a line or start an escape sequence.
android::String8 to_listed_text(const android::String16& text);

}  // namespace service
