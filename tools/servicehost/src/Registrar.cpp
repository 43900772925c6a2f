#include "Registrar.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <binder_private/ServiceManagerProtocol.h>
#include <startup/Readiness.h>
#include <startup/Report.h>
#include <utils/ControlCharacter.h>
#include <utils/StatusText.h>

#include "HostedService.h"

namespace android {

namespace {

// How often the host looks whether a manager has come back: a returning
// manager has the host's names again well within a second.
constexpr auto kLookEvery = std::chrono::milliseconds(200);

std::string refusal(const std::string& name, status_t status) {
    const std::string shown = "service '" + printableName(name) + "'";
    if (status == ALREADY_EXISTS)
        return shown + " is already registered";
    if (status == BAD_VALUE) {
        return "cannot register " + shown +
               ": name not accepted (empty, too long, or with a control character)";
    }
    if (status == service_manager_protocol::kOverLimit) {
        return "cannot register " + shown + ": this user holds as many names as it may (" +
               std::to_string(service_manager_protocol::kMaxNamesPerUser) + ", or " +
               std::to_string(service_manager_protocol::kMaxNameBytesPerUser / 1024) +
               " KiB of names)";
    }
    if (status == service_manager_protocol::kOverProcessLimit) {
        return "cannot register " + shown +
               ": this user registers from as many processes as the manager keeps for it";
    }
    if (status == service_manager_protocol::kProcessUnseen) {
        return "cannot register " + shown +
               ": the service manager cannot see this process in its /proc, which it needs "
               "on a kernel without SO_PEERPIDFD (before Linux 6.5)";
    }
    return "cannot register " + shown + ": " + statusText(status);
}

}  // namespace

std::string printableName(const std::string& name) {
    std::string shown;
    // Unsigned, so that %02X gives two digits for bytes from 0x80 up too; a newline comes out as
    // \x0A, four characters and a terminator in the eight of escaped.
    for (unsigned char c : name) {
        if (isControlCharacter(c)) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\x%02X", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    return shown;
}

Registrar::~Registrar() {
    stopWatching();
}

void Registrar::withdraw() {
    stopWatching();
    // A manager that has gone took the names with it; one that refuses
    // forgets them at this process's exit, a moment later.
    if (mRegisteredWith != nullptr)
        mRegisteredWith->removeOwnServices();
}

void Registrar::stopWatching() {
    {
        std::lock_guard<std::mutex> lock(mLock);
        mStopping = true;
    }
    mWake.notify_all();
    if (mWatcher.joinable())
        mWatcher.join();
}

status_t Registrar::waitForManager(sp<IServiceManager>* manager, std::string* problem) {
    bool said = false;
    for (;;) {
        const status_t status = defaultServiceManager(manager);
        if (status == OK)
            return OK;
        if (status != -ECONNREFUSED && status != -ENOENT) {
            *problem = std::string("cannot reach the service manager: ") + systemErrorText(status);
            return status;
        }
        if (defaultServiceManagerMovedToDriver())
            mOnManagerMoved();
        if (!said) {
            // With why the system's manager may be out of reach.
            const std::string why = defaultServiceManagerProblem();
            report(Priority::Info,
                   "waiting for the service manager" + (why.empty() ? "" : " (" + why + ")"));
            said = true;
        }
        if (mServer.stoppedWithin(static_cast<int>(kLookEvery.count())))
            return -EINTR;
    }
}

status_t Registrar::registerAll(std::string* problem) {
    sp<IServiceManager> manager;
    if (const status_t status = waitForManager(&manager, problem); status != OK)
        return status;
    for (const ServiceSpec& spec : mSpecs)
        mServices.push_back(
            Hosted{spec.name, new HostedService(spec, mRecord, [this](const std::string& name) {
                       heardTakenOver(name);
                   })});
    mRegisteredWith = manager;
    for (Hosted& service : mServices) {
        // The first refusal ends the start: later names are not tried, and readiness is not told.
        const status_t status = manager->addService(String16(service.name.c_str()), service.binder);
        if (status != OK) {
            *problem = refusal(service.name, status);
            return status;
        }
        service.registered = true;
    }
    notifyReady();
    return android::OK;
}

void Registrar::registerMissing() {
    for (Hosted& service : mServices) {
        if (service.registered)
            continue;
        // A name refused on three looks and then accepted gives two lines: the first refusal warns
        // and sets lost, which silences the next two, and the success says it is back. After a
        // mere change of manager lost is false, so success says nothing.
        const status_t status =
            mRegisteredWith->addService(String16(service.name.c_str()), service.binder);
        if (status == OK) {
            service.registered = true;
            if (service.lost)
                report(Priority::Info,
                       "service '" + printableName(service.name) + "' is registered again");
            service.lost = false;
        } else if (!service.lost) {
            report(Priority::Warning, refusal(service.name, status) + "; asking again");
            service.lost = true;
        }
    }
}

void Registrar::heardTakenOver(const std::string& name) {
    std::lock_guard<std::mutex> lock(mHeardLock);
    mHeard.insert(name);
}

void Registrar::checkHeldNames() {
    std::set<std::string> heard;
    {
        std::lock_guard<std::mutex> lock(mHeardLock);
        heard.swap(mHeard);
    }
    // The first name held is asked for on every look: a manager that came
    // back between two looks answers as the old one did, on the binder
    // driver at the same handle, and on either transport to a host that was
    // held still meanwhile. So is each name heard of as taken over, since
    // anyone may send the notice.
    bool first = true;
    for (Hosted& service : mServices) {
        if (!service.registered)
            continue;
        const bool asked = first || heard.count(service.name) != 0;
        first = false;
        if (!asked)
            continue;
        sp<IBinder> found;
        // A manager that could not be asked says nothing of the names: the
        // next look asks again.
        if (mRegisteredWith->checkService(String16(service.name.c_str()), &found) != OK)
            return;
        // None: this manager has none of the names.
        if (found == nullptr) {
            forgetRegistrations();
            return;
        }
        if (found != service.binder)
            sayTakenOver(service);
    }
}

void Registrar::forgetRegistrations() {
    // lost is left alone, so a name already said to be lost is not said again when the new manager
    // refuses it too.
    for (Hosted& service : mServices)
        service.registered = false;
}

void Registrar::sayTakenOver(Hosted& service) {
    report(Priority::Warning, "service '" + printableName(service.name) +
                                  "' was taken over by another registrant; asking again");
    service.registered = false;
    // registerMissing() runs right after in the same look; with lost set, a refusal there adds no
    // second line.
    service.lost = true;
}

void Registrar::keepRegistered() {
    mWatcher = std::thread([this] { watch(); });
}

void Registrar::watch() {
    std::unique_lock<std::mutex> lock(mLock);
    while (!mWake.wait_for(lock, kLookEvery, [this] { return mStopping; })) {
        sp<IServiceManager> manager = defaultServiceManager();
        if (manager == nullptr) {
            if (defaultServiceManagerMovedToDriver())
                mOnManagerMoved();
            continue;
        }
        // A new manager has none of the names.
        if (manager != mRegisteredWith) {
            mRegisteredWith = manager;
            forgetRegistrations();
        }
        checkHeldNames();
        registerMissing();
    }
}

}  // namespace android
