#include "Registrar.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <startup/Readiness.h>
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
    return "cannot register " + shown + ": " + statusText(status);
}

}  // namespace

std::string printableName(const std::string& name) {
    std::string shown;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F) {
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
    {
        std::lock_guard<std::mutex> lock(mLock);
        mStopping = true;
    }
    mWake.notify_all();
    if (mWatcher.joinable())
        mWatcher.join();
}

bool Registrar::registerAll(std::string* problem) {
    sp<IServiceManager> manager = defaultServiceManager();
    if (manager == nullptr) {
        *problem = errno == ECONNREFUSED || errno == ENOENT
                       ? "no service manager is running"
                       : std::string("cannot reach the service manager: ") + strerror(errno);
        return false;
    }
    for (const ServiceSpec& spec : mSpecs)
        mServices.emplace_back(spec.name, new HostedService(spec, mRecord));
    const bool registered = registerWith(manager, problem);
    if (registered)
        notifyReady("servicehost");
    return registered;
}

bool Registrar::registerWith(const sp<IServiceManager>& manager, std::string* problem) {
    mRegisteredWith = manager;
    for (const auto& service : mServices) {
        const status_t status =
            manager->addService(String16(service.first.c_str()), service.second);
        if (status != OK) {
            *problem = refusal(service.first, status);
            return false;
        }
    }
    return true;
}

void Registrar::keepRegistered() {
    mWatcher = std::thread([this] { watch(); });
}

void Registrar::watch() {
    std::unique_lock<std::mutex> lock(mLock);
    while (!mWake.wait_for(lock, kLookEvery, [this] { return mStopping; })) {
        sp<IServiceManager> manager = defaultServiceManager();
        if (manager == nullptr || manager == mRegisteredWith)
            continue;
        std::string problem;
        if (!registerWith(manager, &problem))
            fprintf(stderr, "servicehost: %s\n", problem.c_str());
    }
}

}  // namespace android
