#include <gtest/gtest.h>

#include <utils/String16.h>
#include <utils/String8.h>

#include <string>

#include <testsupport/case_name.h>

using android::String16;
using android::String8;

namespace {

struct Utf8Case {
    const char* name;
    std::string bytes;
    std::u16string units;
};

using testsupport::row_printing::operator<<;

class Utf8Decoding : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Decoding, GivesTheExpectedUnits) {
    const Utf8Case& c = GetParam();
    String16 text(c.bytes.data(), c.bytes.size());
    EXPECT_EQ(std::u16string(text.c_str(), text.size()), c.units) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Decoding,
    testing::Values(
        Utf8Case{"ascii", "abc", u"abc"}, Utf8Case{"two bytes", "\xC3\xA9", u"\u00E9"},
        Utf8Case{"three bytes", "\xE2\x82\xAC", u"\u20AC"},
        Utf8Case{"four bytes become a surrogate pair", "\xF0\x9F\x98\x80", u"\xD83D\xDE00"},
        Utf8Case{"highest code point", "\xF4\x8F\xBF\xBF", u"\xDBFF\xDFFF"},
        Utf8Case{"lone continuation byte", "a\x80z", u"a\uFFFDz"},
        Utf8Case{"byte never in UTF-8", "\xFF", u"\uFFFD"},
        Utf8Case{"truncated at the end", "a\xE2\x82", u"a\uFFFD"},
        Utf8Case{"truncated before ascii", "\xE2\x82z", u"\uFFFDz"},
        Utf8Case{"truncated before a valid sequence", "\xF0\x9F\xC3\xA9", u"\uFFFD\u00E9"},
        Utf8Case{"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD"},
        Utf8Case{"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"overlong four bytes", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"surrogate code point", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"five-byte lead", "\xF8\x88\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD\uFFFD"},
        Utf8Case{"embedded NUL kept", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        Utf8Case{"empty", "", u""}),
    testsupport::described_name);

TEST(String8FromString16, EncodesPairsAndReplacesLoneSurrogates) {
    const char16_t units[] = {u'a', 0xD83D, 0xDE00, 0xDC00, 0xD800};
    String8 text(String16(units, 5));
    EXPECT_EQ(std::string(text.c_str(), text.size()), "a\xF0\x9F\x98\x80\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(String8FromString16, RoundTripsValidText) {
    const std::string utf8 = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
    EXPECT_EQ(String8(String16(utf8.c_str())).c_str(), utf8);
}

}  // namespace
