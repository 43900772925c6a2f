/*
 * Makes text fit for one listing line by narrowing it first, then escaping control characters byte
 * by byte.
 */
#include <service/listed_text.h>

#include <cstdio>

#include <utils/ControlCharacter.h>

#include <service/narrow_text.h>

namespace service {

android::String8 to_listed_text(const android::String16& text) {
    const android::String8 narrow = to_narrow_text(text);
    android::String8 listed;
    for (size_t i = 0; i < narrow.size(); ++i) {
        const auto byte = static_cast<unsigned char>(narrow.c_str()[i]);
        if (android::isControlCharacter(byte)) {
            // Holds a backslash, 'x', two digits and the NUL, which is not appended: 0x1B becomes
            // \x1B.
            char escaped[5];
            snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            listed.append(escaped, 4);
        } else {
            listed.append(narrow.c_str() + i, 1);
        }
    }
    return listed;
}

}  // namespace service
