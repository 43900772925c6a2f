#pragma once

#include <cstddef>
#include <string>

namespace android::unicode {

// UTF-8 to UTF-16. Each maximal ill-formed subsequence (bad lead byte,
// truncated sequence, overlong form, surrogate, beyond U+10FFFF) becomes
// one U+FFFD.
std::u16string utf8ToUtf16(const char* text, size_t length);

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(const char16_t* units, size_t length);

}  // namespace android::unicode
