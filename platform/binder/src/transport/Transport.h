#pragma once

#include <string>

#include <utils/Errors.h>

namespace android {

class DriverProcess;

// Which transport this process speaks, chosen once: the binder device named
// in TARSEL_BINDER_DEVICE if that is set; else /dev/binder when it opens and
// speaks the protocol this build knows; else the socket stand-in.
struct TransportChoice {
    // Null on the socket stand-in.
    const DriverProcess* driver = nullptr;
    // Not OK when the named device cannot be used: every transaction then
    // fails with it, and problem says why in one line.
    status_t status = OK;
    std::string problem;
};

const TransportChoice& chosenTransport();

inline bool onDriver() {
    return chosenTransport().driver != nullptr || chosenTransport().status != OK;
}

// One line naming the driver transport, for a daemon to say at start; empty
// on the socket stand-in, where daemons have always been silent.
std::string transportDescription();

}  // namespace android
