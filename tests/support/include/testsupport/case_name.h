#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>

// Naming the rows of a parameterised table: after their `name` field, after
// the description they print as, or by spelling out a text they hold. A
// row's name is what CTest lists, so it must be short and tell the row.
namespace testsupport {

// A row's test name: INSTANTIATE_TEST_SUITE_P(Prefix, Suite, Rows, testsupport::case_name).
struct CaseName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};
inline constexpr CaseName case_name{};

// A description's words run together, each begun with a capital, with every
// other character dropped: "hosts gone after 10 ms" -> HostsGoneAfter10Ms.
inline std::string described(const std::string& text) {
    std::string name;
    bool word_start = true;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte)) {
            name += static_cast<char>(word_start ? std::toupper(byte) : byte);
            word_start = false;
        } else if (c != '\'') {
            word_start = true;
        }
    }
    return name.empty() ? "Empty" : name;
}

// A row's test name made of its description, as the row prints:
// INSTANTIATE_TEST_SUITE_P(Prefix, Suite, Rows, testsupport::described_name).
struct DescribedName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return described(::testing::PrintToString(info.param));
    }
};
inline constexpr DescribedName described_name{};

// A text spelled out so that texts differing in a blank or a sign alone get
// names of their own: letters and digits stay, each other character becomes
// a word (a code unit without one, U and its hex digits), and the letter
// after such a word is a capital: "-42" -> Minus42, " x" -> SpaceX, "" ->
// Empty.
template <typename Unit>
std::string spelled(const std::basic_string<Unit>& text) {
    static const std::pair<char, const char*> kWords[] = {
        {' ', "Space"}, {'\t', "Tab"},   {'\n', "Newline"}, {'-', "Minus"},
        {'+', "Plus"},  {'=', "Equals"}, {':', "Colon"},    {'.', "Dot"},
    };
    std::string name;
    bool after_word = false;
    for (const Unit unit : text) {
        const auto code = static_cast<unsigned long>(static_cast<std::make_unsigned_t<Unit>>(unit));
        if (code < 0x80 && std::isalnum(static_cast<int>(code))) {
            const int letter = static_cast<int>(code);
            name += static_cast<char>(after_word ? std::toupper(letter) : letter);
            after_word = false;
            continue;
        }
        const char* word = nullptr;
        for (const auto& [c, spelling] : kWords) {
            if (code == static_cast<unsigned char>(c))
                word = spelling;
        }
        char hex[16];
        if (word == nullptr) {
            snprintf(hex, sizeof hex, "U%04lX", code);
            word = hex;
        }
        name += word;
        after_word = true;
    }
    return name.empty() ? "Empty" : name;
}
inline std::string spelled(const char* text) {
    return spelled(std::string(text));
}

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
