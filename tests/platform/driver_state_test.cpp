// On the kernel's binder driver: what the driver itself holds once clients
// have looked services up and dropped them, and their host has exited. Its
// debugfs state lists every reference a process holds; none may be left.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <binder/IBinder.h>
#include <binder/IServiceManager.h>
#include <binder/Parcel.h>
#include <utils/String16.h>

#include <testsupport/wait.h>

#include "platform_world.h"

using namespace platform_world;

namespace {

constexpr const char* kState = "/sys/kernel/debug/binder/state";

// The lines of the driver's state that belong to device, the test's own:
// every process on it is one of this test's.
std::vector<std::string> stateOf(const std::string& device) {
    std::ifstream in(kState);
    std::vector<std::string> lines;
    std::vector<std::string> proc;
    bool ours = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("proc ", 0) == 0) {
            if (ours)
                lines.insert(lines.end(), proc.begin(), proc.end());
            proc.clear();
            ours = false;
        }
        if (line == "context " + device)
            ours = true;
        proc.push_back(line);
    }
    if (ours)
        lines.insert(lines.end(), proc.begin(), proc.end());
    return lines;
}

std::vector<std::string> references(const std::vector<std::string>& state) {
    std::vector<std::string> refs;
    for (const std::string& line : state) {
        if (line.find(" ref ") != std::string::npos || line.rfind("  ref", 0) == 0)
            refs.push_back(line);
    }
    return refs;
}

}  // namespace

TEST(DriverState, HoldsNoReferenceAfterLookupsDropsAndTheHostsEnd) {
    const char* device = getenv("TARSEL_BINDER_DEVICE");
    if (device == nullptr)
        GTEST_SKIP() << "no binder driver: TARSEL_BINDER_DEVICE names none";
    struct stat unused {};
    // The test's mount namespace is its own: debugfs mounted here stays here.
    if (stat(kState, &unused) != 0 &&
        mount("debugfs", "/sys/kernel/debug", "debugfs", 0, nullptr) != 0) {
        GTEST_SKIP() << "the binder driver's state cannot be read: no debugfs";
    }
    const std::string name = std::string(device).substr(std::string(device).rfind('/') + 1);

    startManager();
    startHost({"a=x.IA", "b=x.IB", "c=x.IC"});
    for (int round = 0; round < 100; ++round) {
        for (const char* service : {"a", "b", "c"}) {
            android::sp<android::IBinder> binder =
                manager()->checkService(android::String16(service));
            ASSERT_NE(binder, nullptr) << service;
            android::Parcel data, reply;
            ASSERT_EQ(binder->transact(android::IBinder::INTERFACE_TRANSACTION, data, &reply),
                      android::OK);
        }
    }
    killDaemon("servicehost");
    ASSERT_TRUE(
        testsupport::wait_until([] { return listedNames().empty(); }, std::chrono::seconds(20)));
    // One more call gives back the buffer of the last reply, which held a
    // handle until then.
    ASSERT_EQ(listedNames(), std::vector<std::string>{});

    const std::vector<std::string> state = stateOf(name);
    ASSERT_FALSE(state.empty()) << "no process of " << name << " in " << kState;
    std::ostringstream shown;
    for (const std::string& line : state)
        shown << line << "\n";
    EXPECT_EQ(references(state), std::vector<std::string>{}) << shown.str();
}
