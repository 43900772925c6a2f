#pragma once

// One row of a table of powerctl runs over the simulated /sys: how the tree
// is set up, the calls, and every file, log line and write it must leave.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <testsupport/case_name.h>

#include "sim_sys.h"

namespace simsys {

const std::string kTimerRate = "cpufreq/interactive/timer_rate";
const std::string kMinSampleTime = "cpufreq/interactive/min_sample_time";
const std::string kAboveHispeedDelay = "cpufreq/interactive/above_hispeed_delay";
const std::string kInteractivePulse = "cpufreq/interactive/boostpulse";
const std::string kUpThreshold = "cpufreq/ondemand/up_threshold";
const std::string kIoIsBusy = "cpufreq/ondemand/io_is_busy";
const std::string kSamplingDownFactor = "cpufreq/ondemand/sampling_down_factor";
const std::string kOndemandPulse = "cpufreq/ondemand/boostpulse";
const std::string kGovernorPath = std::string(kRoot) + "/" + kGovernor;

// The interactive governor's tunables after tuning.
const std::map<std::string, std::string> kInteractiveTuned = {
    {kTimerRate, "30000"}, {kMinSampleTime, "90000"}, {kAboveHispeedDelay, "30000"}};

struct PowerctlCase {
    std::string name;
    std::function<void(SimSys&)> arrange;
    std::vector<std::string> calls;
    // Files whose contents differ from the fixture's after the calls.
    std::map<std::string, std::string> changed;
    std::vector<std::string> log;
    // The files written, in order (see WriteOrder).
    std::vector<std::string> order;
};

using testsupport::case_name;
using testsupport::row_printing::operator<<;

// Sets up a governor file holding bytes.
std::function<void(SimSys&)> governor(const std::string& bytes);

// Runs the case through powerctl and checks everything it must leave.
void run_powerctl_case(const PowerctlCase& test);

}  // namespace simsys
