/*
 * Checks that parse_int32 reads a decimal prefix as atoi does, with 0 when there are no digits,
 * and stops at the int32_t limits when the number is too large.
 */
#include <gtest/gtest.h>
#include <testsupport/case_name.h>

#include <service/number_text.h>

namespace {

struct NumberCase {
    const char* text;
    int32_t value;
};

void PrintTo(const NumberCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class ParseInt32 : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ParseInt32, ReadsAsThe32BitAtoi) {
    EXPECT_EQ(service::parse_int32(GetParam().text), GetParam().value);
}

// "0x10" stops at the x and gives 0. The 32-digit rows lie beyond 64 bits as well: clamping there
// and then cutting to 32 bits would give -1 instead of INT32_MAX. The last row is just as long but
// mostly zeros, so length alone must not count as overflow.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseInt32,
    ::testing::Values(NumberCase{"0", 0}, NumberCase{"42", 42}, NumberCase{"-42", -42},
                      NumberCase{"+42", 42}, NumberCase{" \t\n42", 42}, NumberCase{"12abc", 12},
                      NumberCase{"abc", 0}, NumberCase{"", 0}, NumberCase{"-", 0},
                      NumberCase{"--1", 0}, NumberCase{"0x10", 0},
                      NumberCase{"2147483647", INT32_MAX}, NumberCase{"2147483648", INT32_MAX},
                      NumberCase{"-2147483648", INT32_MIN}, NumberCase{"-2147483649", INT32_MIN},
                      NumberCase{"99999999999999999999999999999999", INT32_MAX},
                      NumberCase{"-99999999999999999999999999999999", INT32_MIN},
                      NumberCase{"000000000000000000000000000000017", 17}),
    [](const ::testing::TestParamInfo<NumberCase>& row) {
        return testsupport::spelled(row.param.text);
    });

}  // namespace
