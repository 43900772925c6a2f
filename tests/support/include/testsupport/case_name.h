#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

// Naming the rows of a parameterised table after their `name` field.
namespace testsupport {

// A row's test name: INSTANTIATE_TEST_SUITE_P(Prefix, Suite, Rows, testsupport::case_name).
struct CaseName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};
inline constexpr CaseName case_name{};

namespace row_printing {

// A row as GoogleTest prints it, and so CTest lists it: its name. Made visible to the
// rows of a namespace with `using testsupport::row_printing::operator<<;` there.
template <typename Row,
          typename = decltype(std::declval<std::ostream&>() << std::declval<const Row&>().name)>
std::ostream& operator<<(std::ostream& os, const Row& row) {
    return os << row.name;
}

}  // namespace row_printing

}  // namespace testsupport
