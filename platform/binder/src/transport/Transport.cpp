#include "transport/Transport.h"

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

#include "transport/driver/DriverProcess.h"
#include "transport/driver/DriverThread.h"
#include "transport/driver/DriverTransport.h"
#include "transport/socket/SocketTransport.h"

namespace android {

namespace {

constexpr const char* kDefaultDevice = "/dev/binder";
constexpr uint32_t kContextManager = 0;

// Set before the choice, by a manager given its socket.
bool gSkipStandInLook = false;
// Why the binder device was not used; set once, by the choice.
std::string gDeviceProblem;

// Whether a context manager answers on the device. On a thread of its own
// to the driver, before the process has a transport to name it.
bool managerAnswersOn(const DriverProcess& process) {
    DriverThread probe(process);
    Parcel none, reply;
    return probe.transact(kContextManager, kPingTransaction, none, &reply, 0) == OK;
}

bool managerAnswersOn(SocketTransport& socket) {
    ObjectRef manager;
    if (socket.manager(&manager) != OK)
        return false;
    Parcel none, reply;
    return socket.transact(manager, kPingTransaction, none, &reply, 0) == OK;
}

// The binder device named in TARSEL_BINDER_DEVICE if that is set, used or
// failed with. Otherwise the transport where this process meets the
// system's manager, so that no two processes use different registries:
// /dev/binder when a manager answers there; else the socket stand-in when
// one answers there, or when the device does not open; else /dev/binder,
// where a manager that finds none on either takes its place.
Transport* choose() {
    std::unique_ptr<DriverProcess> process;
    std::string problem;
    if (const char* named = getenv("TARSEL_BINDER_DEVICE"); named != nullptr) {
        const status_t status = DriverProcess::open(named, &process, &problem);
        gDeviceProblem = problem;
        return new DriverTransport(process.release(), status, problem);
    }
    if (const status_t status = DriverProcess::open(kDefaultDevice, &process, &problem);
        status != OK) {
        // No device is no driver, nothing to tell.
        if (status != -ENOENT)
            gDeviceProblem = problem;
        return new SocketTransport;
    }
    if (managerAnswersOn(*process))
        return new DriverTransport(process.release(), OK, std::string());
    auto socket = std::make_unique<SocketTransport>();
    if (!gSkipStandInLook && managerAnswersOn(*socket))
        return socket.release();
    return new DriverTransport(process.release(), OK, std::string());
}

}  // namespace

Transport& processTransport() {
    // The one place that picks the transport. Never destroyed: a proxy may
    // still be used while statics go.
    static Transport* chosen = choose();
    return *chosen;
}

void skipStandInManagerLook() {
    gSkipStandInLook = true;
}

bool managerAnswersOnDefaultDevice() {
    std::unique_ptr<DriverProcess> process;
    std::string problem;
    return DriverProcess::open(kDefaultDevice, &process, &problem) == OK &&
           managerAnswersOn(*process);
}

const std::string& deviceProblem() {
    processTransport();
    return gDeviceProblem;
}

}  // namespace android
