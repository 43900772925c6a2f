#include "Transport.h"

#include <cstdlib>
#include <memory>

#include "driver/DriverProcess.h"

namespace android {

namespace {

constexpr const char* kDefaultDevice = "/dev/binder";

TransportChoice choose() {
    TransportChoice choice;
    std::unique_ptr<DriverProcess> process;
    if (const char* named = getenv("TARSEL_BINDER_DEVICE"); named != nullptr) {
        choice.status = DriverProcess::open(named, &process, &choice.problem);
    } else {
        std::string ignored;
        // Without the device, or with one of another protocol, the stand-in.
        if (DriverProcess::open(kDefaultDevice, &process, &ignored) != OK)
            return choice;
    }
    // Kept for the life of the process: every thread's calls use it.
    choice.driver = process.release();
    return choice;
}

}  // namespace

const TransportChoice& chosenTransport() {
    static const TransportChoice choice = choose();
    return choice;
}

std::string transportDescription() {
    const TransportChoice& choice = chosenTransport();
    if (choice.driver != nullptr)
        return "serving on the binder driver at " + choice.driver->path();
    if (choice.status != OK)
        return "cannot use the binder driver: " + choice.problem;
    return std::string();
}

}  // namespace android
