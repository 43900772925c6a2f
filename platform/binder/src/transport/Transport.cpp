#include "transport/Transport.h"

#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include <binder/ExchangeDeadline.h>
#include <binder_private/TrustedUsers.h>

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

// Whether a context manager of a user this process trusts (root or its
// own) answers a ping on process's device within the exchange deadline.
// The ping is made on a thread of its own, before this process has a
// transport to name the device: one that a manager never answers stays
// waiting in the driver, and the device with it, which *lateProbe then
// says, so that the caller keeps the device open for good.
bool managerAnswersOn(const DriverProcess& process, bool* lateProbe) {
    struct Answer {
        std::mutex lock;
        std::condition_variable given;
        bool done = false;
        bool trusted = false;
    };
    auto answer = std::make_shared<Answer>();
    try {
        std::thread([&process, answer] {
            // Done with the device before the answer is given, after which
            // the caller may close it.
            const bool trusted = [&process] {
                DriverThread probe(process);
                Parcel none, reply;
                return probe.transact(kContextManager, kPingTransaction, none, &reply, 0) == OK &&
                       isTrustedUser(probe.replier(), geteuid());
            }();
            const std::lock_guard<std::mutex> lock(answer->lock);
            answer->done = true;
            answer->trusted = trusted;
            answer->given.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    std::unique_lock<std::mutex> lock(answer->lock);
    *lateProbe = !answer->given.wait_for(lock, exchangeDeadline(), [&] { return answer->done; });
    return answer->trusted;
}

bool managerAnswersOn(SocketTransport& socket) {
    ObjectRef manager;
    if (socket.manager(&manager) != OK)
        return false;
    Parcel none, reply;
    return socket.transactWithin(manager, kPingTransaction, none, &reply, 0, exchangeDeadline()) ==
           OK;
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
    bool lateProbe = false;
    if (managerAnswersOn(*process, &lateProbe))
        return new DriverTransport(process.release(), OK, std::string());
    auto socket = std::make_unique<SocketTransport>();
    if (!gSkipStandInLook && managerAnswersOn(*socket)) {
        // The late probe's thread still uses the device.
        if (lateProbe)
            (void)process.release();
        return socket.release();
    }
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
    if (DriverProcess::open(kDefaultDevice, &process, &problem) != OK)
        return false;
    bool lateProbe = false;
    const bool answers = managerAnswersOn(*process, &lateProbe);
    // The late probe's thread still uses the device.
    if (lateProbe)
        (void)process.release();
    return answers;
}

const std::string& deviceProblem() {
    processTransport();
    return gDeviceProblem;
}

}  // namespace android
