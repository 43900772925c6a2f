/*
 * Checks that to_listed_text narrows UTF-16 text and writes ASCII control characters as \x and two
 * upper-case hex digits.
 */
#include <gtest/gtest.h>

#include <service/listed_text.h>

namespace {

struct ListedCase {
    std::u16string units;
    std::string listed;
};

void PrintTo(const ListedCase& c, std::ostream* os) {
    *os << '"' << c.listed << '"';
}

class ToListedText : public ::testing::TestWithParam<ListedCase> {};

// Both conversions pass an explicit size, so a zero unit in the input, or one wrongly left in the
// result, is not hidden by string termination.
TEST_P(ToListedText, EscapesControlCharactersOfNarrowText) {
    const ListedCase& c = GetParam();
    android::String16 text(c.units.data(), c.units.size());
    android::String8 listed = service::to_listed_text(text);
    EXPECT_EQ(std::string(listed.c_str(), listed.size()), c.listed);
}

// U+0085 is a control character too, but becomes a question mark like other non-ASCII units. A
// zero unit vanishes instead of showing as \x00.
INSTANTIATE_TEST_SUITE_P(Table, ToListedText,
                         ::testing::Values(ListedCase{u"", ""}, ListedCase{u"x.IFoo ~", "x.IFoo ~"},
                                           ListedCase{u"a\nb\tc\rd", "a\\x0Ab\\x09c\\x0Dd"},
                                           ListedCase{u"\u001b[2J\u007f", "\\x1B[2J\\x7F"},
                                           ListedCase{u"\u0001\u001f\u0020", "\\x01\\x1F "},
                                           ListedCase{std::u16string(u"a\0b", 3), "ab"},
                                           ListedCase{u"caf\u00e9\u0085", "caf??"}));

}  // namespace
