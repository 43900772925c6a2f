// `service list` while hosts come and go: every name that stays registered
// throughout is listed exactly once, and no name twice.
#include <gtest/gtest.h>
#include <testsupport/case_name.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <testsupport/proc_status.h>
#include <testsupport/process.h>

#include "platform_world.h"

using namespace platform_world;

namespace {

struct Churn {
    const char* what;
    int delayMs;        // from the start of the listing to the hosts' end
    bool startedAgain;  // the same hosts, with the same names, come back
};

void PrintTo(const Churn& c, std::ostream* os) {
    *os << c.what;
}

constexpr int kChurningHosts = 4;
constexpr int kNamesPerChurningHost = 5000;
constexpr int kStableNames = 1000;
// Long names, so that a listing takes many pages and the hosts' end comes
// while it is under way.
constexpr size_t kNameLength = 200;

std::string padded(std::string name) {
    name.resize(kNameLength, 'x');
    return name;
}

std::vector<std::string> churningArguments(int host) {
    std::vector<std::string> arguments;
    for (int i = 0; i < kNamesPerChurningHost; ++i)
        arguments.push_back(padded("c" + std::to_string(host) + "_" + std::to_string(i)) + "=x.C");
    return arguments;
}

class ListingUnderChurn : public testing::TestWithParam<Churn> {};

TEST_P(ListingUnderChurn, ListsEveryStableNameOnceAndNoNameTwice) {
    const Churn& c = GetParam();
    startManager();
    // The churning names come first, so that their removal lies before a
    // listing's place in the registry.
    for (int host = 0; host < kChurningHosts; ++host)
        ASSERT_NO_FATAL_FAILURE(startHost(churningArguments(host)));
    const std::vector<pid_t> churning = testsupport::find_processes("servicehost");
    ASSERT_EQ(churning.size(), size_t(kChurningHosts));
    std::vector<std::string> stable;
    for (int i = 0; i < kStableNames; ++i)
        stable.push_back(padded("s" + std::to_string(i)) + "=x.S");
    ASSERT_NO_FATAL_FAILURE(startHost(stable));

    testsupport::RunResult list;
    std::thread listing([&list] { list = testsupport::run_program("service", {"list"}); });
    std::this_thread::sleep_for(std::chrono::milliseconds(c.delayMs));
    for (pid_t pid : churning) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    for (int host = 0; c.startedAgain && host < kChurningHosts; ++host)
        ASSERT_NO_FATAL_FAILURE(startHost(churningArguments(host)));
    listing.join();

    ASSERT_EQ(list.status, 0) << list.err;
    EXPECT_EQ(list.err, "");
    std::istringstream lines(list.out);
    std::string line;
    std::getline(lines, line);
    std::map<std::string, int> times;
    size_t count = 0;
    while (std::getline(lines, line)) {
        const size_t tab = line.find('\t'), colon = line.rfind(": [");
        ASSERT_NE(tab, std::string::npos) << line;
        ASSERT_NE(colon, std::string::npos) << line;
        EXPECT_EQ(line.substr(0, tab), std::to_string(count)) << line;
        ++times[line.substr(tab + 1, colon - tab - 1)];
        ++count;
    }
    EXPECT_EQ(lines.str().substr(0, lines.str().find('\n')),
              "Found " + std::to_string(count) + " services:");
    for (int i = 0; i < kStableNames; ++i)
        EXPECT_EQ(times[padded("s" + std::to_string(i))], 1) << "s" << i;
    for (const auto& listed : times)
        EXPECT_LE(listed.second, 1) << listed.first << " listed twice";
}

INSTANTIATE_TEST_SUITE_P(Table, ListingUnderChurn,
                         testing::Values(Churn{"hosts gone at once", 0, false},
                                         Churn{"hosts gone after 10 ms", 10, false},
                                         Churn{"hosts gone after 25 ms", 25, false},
                                         Churn{"hosts gone after 50 ms", 50, false},
                                         Churn{"hosts back after 10 ms", 10, true},
                                         Churn{"hosts back after 25 ms", 25, true}),
                         testsupport::described_name);

}  // namespace
