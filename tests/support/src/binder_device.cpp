#include <testsupport/binder_device.h>

#include <testsupport/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace testsupport {

namespace {

// The driver's own list of the processes that have a device open.
constexpr const char* kDriverState = "/sys/kernel/debug/binder/state";

// True while a process has the device open, as far as the driver's state
// shows; a machine without that state shows nothing.
bool device_in_use(const std::string& name) {
    std::ifstream state(kDriverState);
    std::string line;
    while (std::getline(state, line)) {
        if (line == "context " + name)
            return true;
    }
    return false;
}

}  // namespace

void use_binder_device_given_by_ctest() {
    // "id:binder3,slots:1", set by CTest for the test's first resource group.
    const char* given = getenv("CTEST_RESOURCE_GROUP_0_BINDER");
    if (given == nullptr || getenv("TARSEL_BINDER_DEVICE") != nullptr)
        return;
    std::string allocation = given;
    const std::string prefix = "id:";
    if (allocation.compare(0, prefix.size(), prefix) != 0) {
        fprintf(stderr, "cannot read the Binder device CTest gave: %s\n", given);
        exit(1);
    }
    const std::string name = allocation.substr(prefix.size(), allocation.find(',') - prefix.size());
    if (!wait_until([&] { return !device_in_use(name); }, std::chrono::seconds(10))) {
        fprintf(stderr, "Binder device %s still has the processes of an earlier test\n",
                name.c_str());
        exit(1);
    }
    const std::string device = "/dev/" + name;
    if (setenv("TARSEL_BINDER_DEVICE", device.c_str(), 1) != 0) {
        perror("setenv");
        exit(1);
    }
}

}  // namespace testsupport
