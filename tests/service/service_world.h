#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include <testsupport/case_name.h>
#include <testsupport/process.h>
#include <testsupport/usage_text.h>

// A service manager with services hosted for a scenario, started inside the
// test's private namespace.
struct World {
    bool manager = true;
    std::vector<std::string> stale;     // servicemanager --stale NAME...
    std::vector<std::string> services;  // servicehost NAME=DESCRIPTOR[:BEHAVIOUR]...
};

// foo=DESC (echo), bar=x.IBar:fail, nodesc=x.INo:nodesc, empty=
World standard_world();
World no_manager();
World empty_manager();

// One run of the service tool and everything it must print.
struct Scenario {
    std::string name;
    World world;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int status = 0;
    // What the services received, as servicehost --record writes it; not
    // checked when empty.
    std::string received;
    // The tool's standard output and error: captured, closed or /dev/full.
    testsupport::Streams streams;
};

// Standard output on /dev/full, or closed; standard error closed.
constexpr testsupport::Streams kFullOutput{testsupport::Stream::Full};
constexpr testsupport::Streams kClosedOutput{testsupport::Stream::Closed};
constexpr testsupport::Streams kClosedError{testsupport::Stream::Captured,
                                            testsupport::Stream::Closed};
extern const char* const kFullLine;  // the write error on /dev/full

std::ostream& operator<<(std::ostream& os, const Scenario& scenario);
// A scenario's test name: testsupport::case_name, under the name the tables use.
inline constexpr testsupport::CaseName scenario_test_name{};

// The usage text, as the tool must print it.
inline constexpr const char* kUsage = testsupport::kServiceUsage;

// The descriptor query's code, as the record shows it.
std::string descriptor_query_code();

// Starts the world's daemons in the test's namespace; returns the path of
// the file where the services record what they receive.
std::string start_world(const World& world);
std::string read_file(const std::string& path);

// Starts the world and runs the scenario; checks every expectation.
void run_scenario(const Scenario& scenario);

// The fixture every scenario table is instantiated over.
class ServiceScenario : public ::testing::TestWithParam<Scenario> {};
