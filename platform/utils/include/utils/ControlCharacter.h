#pragma once

namespace android {

// The one rule for text that must stay on its own line when printed: a
// control character (below 0x20, or 0x7F) would start a line or an escape
// sequence of its own.
constexpr bool isControlCharacter(char32_t c) {
    return c < 0x20 || c == 0x7F;
}

}  // namespace android
