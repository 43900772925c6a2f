/*
 * Narrows UTF-16 to ASCII unit by unit, so a surrogate pair comes out as two question marks.
 */
#include <service/narrow_text.h>

namespace service {

android::String8 to_narrow_text(const android::String16& text) {
    android::String8 narrow;
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text.c_str()[i];
        if (unit == 0)
            continue;
        const char byte = unit < 0x80 ? static_cast<char>(unit) : '?';
        narrow.append(&byte, 1);
    }
    return narrow;
}

}  // namespace service
