#include "transport/Transport.h"

#include <cstdlib>
#include <memory>

#include "transport/driver/DriverProcess.h"
#include "transport/driver/DriverTransport.h"
#include "transport/socket/SocketTransport.h"

namespace android {

namespace {

constexpr const char* kDefaultDevice = "/dev/binder";

// The binder device named in TARSEL_BINDER_DEVICE if that is set, used or
// failed with; else /dev/binder when it opens and speaks the protocol this
// build knows; else the socket stand-in.
Transport* choose() {
    std::unique_ptr<DriverProcess> process;
    std::string problem;
    if (const char* named = getenv("TARSEL_BINDER_DEVICE"); named != nullptr) {
        const status_t status = DriverProcess::open(named, &process, &problem);
        return new DriverTransport(process.release(), status, problem);
    }
    if (DriverProcess::open(kDefaultDevice, &process, &problem) == OK)
        return new DriverTransport(process.release(), OK, std::string());
    return new SocketTransport;
}

}  // namespace

Transport& processTransport() {
    // The one place that picks the transport. Never destroyed: a proxy may
    // still be used while statics go.
    static Transport* chosen = choose();
    return *chosen;
}

}  // namespace android
