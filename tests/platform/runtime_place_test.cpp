// A daemon listens only in a place that no other user can write; any other
// place is refused with one line, and nothing is made there.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>

#include <testsupport/case_name.h>
#include <testsupport/process.h>
#include <testsupport/users.h>

namespace {

constexpr const char* kPlace = "/run/tarsel";

struct UnsafePlace {
    const char* name;
    std::function<bool()> make;  // false when this namespace cannot make it
    std::string error;
};

using testsupport::row_printing::operator<<;

class RuntimePlace : public testing::TestWithParam<UnsafePlace> {};

TEST_P(RuntimePlace, UnsafeOnesAreRefusedAndLeftUntouched) {
    if (!GetParam().make())
        GTEST_SKIP() << "needs real root: uid " << testsupport::kNobody << " is not mapped here";
    testsupport::RunResult manager = testsupport::run_program("servicemanager", {"--daemon"});
    EXPECT_EQ(manager.status, 1);
    EXPECT_EQ(manager.err, GetParam().error);
    struct stat socket;
    EXPECT_NE(lstat("/run/tarsel/servicemanager", &socket), 0);
}

bool directory(mode_t mode) {
    return mkdir(kPlace, mode) == 0 && chmod(kPlace, mode) == 0;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RuntimePlace,
    testing::Values(
        UnsafePlace{
            "a symbolic link",
            [] { return mkdir("/run/elsewhere", 0755) == 0 && symlink("elsewhere", kPlace) == 0; },
            "servicemanager: cannot listen: refusing /run/tarsel: a symbolic link\n"},
        UnsafePlace{"writable by others", [] { return directory(0777); },
                    "servicemanager: cannot listen: refusing /run/tarsel: writable by others\n"},
        UnsafePlace{"writable by its group", [] { return directory(0775); },
                    "servicemanager: cannot listen: refusing /run/tarsel: writable by others\n"},
        UnsafePlace{"owned by another user",
                    [] {
                        return testsupport::can_act_as(testsupport::kNobody) && directory(0755) &&
                               chown(kPlace, testsupport::kNobody, testsupport::kNobody) == 0;
                    },
                    "servicemanager: cannot listen: refusing /run/tarsel: owned by another user\n"},
        UnsafePlace{"a file", [] { return close(creat(kPlace, 0644)) == 0; },
                    "servicemanager: cannot listen: refusing /run/tarsel: not a directory\n"}));

}  // namespace
