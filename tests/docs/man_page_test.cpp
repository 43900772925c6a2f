#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include <testsupport/daemons.h>
#include <testsupport/process.h>
#include <testsupport/skip_reason.h>

namespace {

using testsupport::run_command;
using testsupport::run_program;
using testsupport::RunResult;

// The pages are built only where scdoc is found: without it each page test
// skips with one line.
constexpr const char kNotBuilt[] = "manual pages not built: scdoc was not found";

std::string page_path(const std::string& page) {
    return std::string(TARSEL_MAN_DIR) + "/" + page;
}

// Renders a page as man(1) shows it, on a terminal of the given width; man
// drops the bold and underlining when its output is not a terminal.
RunResult render(const std::string& page, int width) {
    return run_command(
        {"env", "MANWIDTH=" + std::to_string(width), "man", "--warnings", "-l", page_path(page)});
}

// Words of a line, single-spaced, without the blanks around them.
std::string words_of(const std::string& line) {
    std::istringstream in(line);
    std::string word, joined;
    while (in >> word)
        joined += (joined.empty() ? "" : " ") + word;
    return joined;
}

class ManPage : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        if (!TARSEL_MAN_PAGES_BUILT)
            TARSEL_SKIP(kManualPages, kNotBuilt);
    }
};

TEST_P(ManPage, RendersWithoutWarnings) {
    RunResult shown = render(GetParam(), 80);
    EXPECT_EQ(shown.status, 0);
    EXPECT_EQ(shown.err, "");
    EXPECT_NE(shown.out.find("NAME"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("SEE ALSO"), std::string::npos) << shown.out;
}

// service.1 gives service_1.
std::string page_test_name(const ::testing::TestParamInfo<const char*>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Pages, ManPage,
                         ::testing::Values("service.1", "servicemanager.8", "servicehost.8",
                                           "powerctl.8", "tarsel-power.7", "tarsel-binder.7"),
                         page_test_name);

// The lines of the tool's usage text that show a command line, each
// without "Usage:" before it.
std::vector<std::string> usage_command_lines() {
    testsupport::start_daemon("servicemanager", {});
    RunResult usage = run_program("service", {"-h"});
    EXPECT_EQ(usage.status, 0) << usage.err;
    std::vector<std::string> lines;
    std::istringstream in(usage.out);
    for (std::string line; std::getline(in, line) && line != "Options:";) {
        const std::string prefix = "Usage:";
        if (line.compare(0, prefix.size(), prefix) == 0)
            line.erase(0, prefix.size());
        lines.push_back(words_of(line));
    }
    return lines;
}

// The lines of the page's SYNOPSIS section, rendered wide enough that none
// is folded.
std::vector<std::string> synopsis_lines(const std::string& page) {
    RunResult shown = render(page, 200);
    EXPECT_EQ(shown.err, "");
    std::vector<std::string> lines;
    std::istringstream in(shown.out);
    std::string line;
    while (std::getline(in, line) && line != "SYNOPSIS") {
    }
    // The section's lines are indented; the next heading is not.
    while (std::getline(in, line) && (line.empty() || line[0] == ' ')) {
        if (!words_of(line).empty())
            lines.push_back(words_of(line));
    }
    return lines;
}

class ServicePage : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TARSEL_MAN_PAGES_BUILT)
            TARSEL_SKIP(kManualPages, kNotBuilt);
    }
};

TEST_F(ServicePage, SynopsisIsTheToolsUsage) {
    const std::vector<std::string> usage = usage_command_lines();
    ASSERT_EQ(usage.size(), 4u);
    EXPECT_EQ(synopsis_lines("service.1"), usage);
}

}  // namespace
