// `service list` over registries far larger than one message can carry:
// the listing comes in pages, and the tool still gets every name.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include <testsupport/case_name.h>
#include <testsupport/daemons.h>
#include <testsupport/process.h>

#include "platform_world.h"

using namespace platform_world;

namespace {

struct Listing {
    const char* name;
    size_t count;
    size_t nameLength;  // 0: as short as the index allows
};

using testsupport::row_printing::operator<<;

std::string nameOf(size_t index, size_t length) {
    std::string digits = std::to_string(index);
    if (length > digits.size() + 1)
        digits.insert(0, length - 1 - digits.size(), '0');
    return "s" + digits;
}

class LargeListing : public testing::TestWithParam<Listing> {};

TEST_P(LargeListing, ListsEveryName) {
    const Listing& c = GetParam();
    startManager();
    const testsupport::RunResult hosted = testsupport::host_services(
        0, c.count, [&c](size_t i) { return nameOf(i, c.nameLength) + "=x.I"; });
    ASSERT_EQ(hosted.status, 0) << hosted.err;
    testsupport::RunResult list = testsupport::run_program("service", {"list"});
    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.err, "");
    std::istringstream lines(list.out);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, "Found " + std::to_string(c.count) + " services:");
    size_t listed = 0;
    while (std::getline(lines, line)) {
        const std::string wanted =
            std::to_string(listed) + "\t" + nameOf(listed, c.nameLength) + ": [x.I]";
        ASSERT_EQ(line, wanted) << "line " << listed + 1 << " of the listing";
        ++listed;
    }
    EXPECT_EQ(listed, c.count);
}

// The sizes of a device's own registry, run on the kernel's driver too.
INSTANTIATE_TEST_SUITE_P(Device, LargeListing,
                         testing::Values(Listing{"1,000 names", 1000, 0},
                                         Listing{"10,000 names", 10000, 0}));
INSTANTIATE_TEST_SUITE_P(Table, LargeListing,
                         testing::Values(Listing{"36,000 names of 40 characters", 36000, 40},
                                         Listing{"100,000 short names", 100000, 0}),
                         testsupport::described_name);

}  // namespace
