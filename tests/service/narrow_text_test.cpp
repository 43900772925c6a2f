/*
 * Checks to_narrow_text, which works on UTF-16 units: ASCII is kept, zero units are dropped and
 * any other unit becomes one question mark.
 */
#include <gtest/gtest.h>
#include <testsupport/case_name.h>

#include <service/narrow_text.h>

namespace {

struct NarrowCase {
    std::u16string units;
    std::string narrow;
};

void PrintTo(const NarrowCase& c, std::ostream* os) {
    *os << '"' << c.narrow << '"';
}

class ToNarrowText : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(ToNarrowText, KeepsAsciiDropsZeroMarksTheRest) {
    const NarrowCase& c = GetParam();
    // The explicit length carries the zero unit of the "a\0b" row into the String16.
    android::String16 text(c.units.data(), c.units.size());
    android::String8 narrow = service::to_narrow_text(text);
    EXPECT_EQ(std::string(narrow.c_str(), narrow.size()), c.narrow);
}

// The rows sit on the edges of the range: U+007F is kept and U+0080 is not. U+1F600 is a surrogate
// pair, two units, and so gives two question marks.
INSTANTIATE_TEST_SUITE_P(Table, ToNarrowText,
                         ::testing::Values(NarrowCase{u"", ""}, NarrowCase{u"x.IFoo", "x.IFoo"},
                                           NarrowCase{std::u16string(u"a\0b", 3), "ab"},
                                           NarrowCase{u"\u0001\u007f", "\x01\x7f"},
                                           NarrowCase{u"\u0080", "?"},
                                           NarrowCase{u"caf\u00e9", "caf?"},
                                           NarrowCase{u"\U0001F600", "??"},
                                           NarrowCase{u"\uffff", "?"}),
                         [](const ::testing::TestParamInfo<NarrowCase>& row) {
                             // Rows have no name of their own, so the test name is spelled from
                             // the input.
                             return testsupport::spelled(row.param.units);
                         });

}  // namespace
