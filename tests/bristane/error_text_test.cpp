// The system's error text, whichever strerror_r the C library has.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "error_text.h"

namespace {

TEST(ErrorText, IsTheLibrarysText) {
    char buffer[kErrorTextSize];
    EXPECT_STREQ(error_text(ENOENT, buffer), "No such file or directory");
    EXPECT_STREQ(error_text(ENODEV, buffer), "No such device");
}

// The first argument is strerror_r's result. A nonzero one means the buffer was not filled, so
// "stale" must give way to text made from the number 4242; zero means the buffer already holds the
// text.
TEST(ErrorText, XsiFailureGivesUnknownError) {
    char buffer[kErrorTextSize] = "stale";
    EXPECT_STREQ(strerror_r_text(EINVAL, buffer, 4242), "Unknown error 4242");
    std::strcpy(buffer, "Is a directory");
    EXPECT_STREQ(strerror_r_text(0, buffer, EISDIR), "Is a directory");
}

}  // namespace
