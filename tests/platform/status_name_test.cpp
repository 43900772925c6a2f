/*
 * Checks the text android::statusName gives for a status code, running one parameterized test body
 * over a table that pairs each code with its expected name or with null.
 */
#include <gtest/gtest.h>
#include <testsupport/case_name.h>
#include <utils/StatusName.h>

#include <cerrno>
#include <cstdint>
#include <string>

namespace {

struct NamedStatus {
    const char* name;
    android::status_t status;
    // Null when the status has no name.
    const char* expected;
};

using testsupport::row_printing::operator<<;

class StatusName : public testing::TestWithParam<NamedStatus> {};

TEST_P(StatusName, IsThePlatformsOrTheErrnos) {
    const char* name = android::statusName(GetParam().status);
    // A null expectation needs its own branch, as a found name must fail it; the message streams
    // name only on that failure, when it is not null.
    if (GetParam().expected == nullptr)
        EXPECT_EQ(name, nullptr) << name;
    else
        EXPECT_STREQ(name, GetParam().expected);
}

// A platform name wins over the errno's: -EPIPE gives DEAD_OBJECT, while -ETIMEDOUT falls back to
// ETIMEDOUT. INT32_MIN + 3 sits just past the named INT32_MIN to INT32_MIN + 2, so it expects
// null.
INSTANTIATE_TEST_SUITE_P(
    Table, StatusName,
    testing::Values(NamedStatus{"Ok", android::OK, "OK"},
                    NamedStatus{"FailedTransaction", INT32_MIN + 2, "FAILED_TRANSACTION"},
                    NamedStatus{"UnknownError", INT32_MIN, "UNKNOWN_ERROR"},
                    NamedStatus{"BadType", INT32_MIN + 1, "BAD_TYPE"},
                    NamedStatus{"DeadObject", -EPIPE, "DEAD_OBJECT"},
                    NamedStatus{"UnknownTransaction", -EBADMSG, "UNKNOWN_TRANSACTION"},
                    NamedStatus{"NoMemory", -ENOMEM, "NO_MEMORY"},
                    NamedStatus{"ErrnoWithoutAPlatformName", -ETIMEDOUT, "ETIMEDOUT"},
                    NamedStatus{"NegativeButNoErrno", -100000, nullptr},
                    NamedStatus{"BelowTheNamedCodes", INT32_MIN + 3, nullptr},
                    NamedStatus{"Positive", 5, nullptr}),
    testsupport::case_name);

}  // namespace
