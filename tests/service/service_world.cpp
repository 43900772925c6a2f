/*
 * Turns a Scenario into real processes and checks the result. run_scenario calls start_world,
 * which makes a fresh directory and starts the daemons the World asks for, then runs the tool and
 * compares its output, errors and status. The path returned by start_world leads to the record of
 * what the services received.
 */
#include "service_world.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fstream>
#include <sstream>

#include <testsupport/daemons.h>
#include <testsupport/isolation.h>
#include <testsupport/wire.h>

using testsupport::run_program;

const char* const kFullLine = "service: write error: No space left on device\n";

World standard_world() {
    // Covers an echoing service, a failing one, one that fails the descriptor query and one whose
    // descriptor is empty.
    return World{true, {}, {"foo=DESC", "bar=x.IBar:fail", "nodesc=x.INo:nodesc", "empty="}};
}

World no_manager() {
    return World{false, {}, {}};
}

World empty_manager() {
    return World{true, {}, {}};
}

std::string descriptor_query_code() {
    return std::to_string(testsupport::wire::kDescriptorQuery);
}

std::ostream& operator<<(std::ostream& os, const Scenario& scenario) {
    os << "service";
    for (const std::string& arg : scenario.args) {
        // Keeps failure messages readable: an argument of 41 bytes shows as its first 16 and the
        // size.
        if (arg.size() <= 40) {
            os << " '" << arg << "'";
        } else {
            os << " '" << arg.substr(0, 16) << "...' (" << arg.size() << " bytes)";
        }
    }
    return os;
}

std::string start_world(const World& world) {
    std::string directory = testsupport::temp_dir() + "/world-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so it needs the string's own buffer. A new directory
    // for each call keeps records apart.
    if (mkdtemp(&directory[0]) == nullptr) {
        ADD_FAILURE() << "mkdtemp: " << strerror(errno);
        return "";
    }
    std::string record = directory + "/received";
    // The manager comes first, since the host's services register with it.
    if (world.manager) {
        std::vector<std::string> args;
        for (const std::string& name : world.stale) {
            args.push_back("--stale");
            args.push_back(name);
        }
        testsupport::start_daemon("servicemanager", args);
    }
    if (!world.services.empty()) {
        std::vector<std::string> args = {"--record", record};
        args.insert(args.end(), world.services.begin(), world.services.end());
        testsupport::start_daemon("servicehost", args);
    }
    return record;
}

// A file that cannot be opened reads as empty, so a record that was never written compares as "".
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void run_scenario(const Scenario& scenario) {
    const std::string record = start_world(scenario.world);
    // start_world reports trouble as a test failure, not through its result, so this check keeps
    // the tool from running in a half-started world.
    ASSERT_FALSE(::testing::Test::HasFailure());

    testsupport::RunResult run = run_program("service", scenario.args, "", scenario.streams);
    EXPECT_EQ(run.out, scenario.out);
    EXPECT_EQ(run.err, scenario.err);
    EXPECT_EQ(run.status, scenario.status);
    if (!scenario.received.empty()) {
        EXPECT_EQ(read_file(record), scenario.received);
    }
}
