#pragma once

#include <string>

#include <binder/IBinder.h>
#include <utils/Errors.h>
#include <utils/Export.h>
#include <utils/RefBase.h>
#include <utils/String16.h>
#include <utils/Vector.h>

namespace android {

// The registry of named services.
class ANDROID_API IServiceManager : public RefBase {
public:
    // Each operation is answered within exchangeDeadline() (ExchangeDeadline.h)
    // or fails with -ETIMEDOUT.

    // Sets service to the service registered under name, or null when none
    // is. A manager that could not be asked leaves it null and the
    // transport's status is returned: never a null that passes for "none".
    virtual status_t checkService(const String16& name, sp<IBinder>* service) const = 0;
    // Sets names to the registered names, in the manager's order. A manager
    // lost on the way, or a page that cannot be read, fails the whole list:
    // names is left empty and the transport's status returned.
    virtual status_t listServices(Vector<String16>* names) = 0;
    // Registers service under name; ALREADY_EXISTS when the name is taken.
    virtual status_t addService(const String16& name, const sp<IBinder>& service) = 0;
    // Removes every name this process registered, before it ends.
    virtual status_t removeOwnServices() = 0;

protected:
    ~IServiceManager() override = default;
};

// The process's connection to the service manager, in manager; or a
// negative errno when no manager can be reached (-ECONNREFUSED when none is
// running, or when what answers at the manager's address does not answer a
// ping within 2 s). Once the manager it reached has gone
// away, the next call reaches the one running then: a new object, so a
// caller can tell that its registrations must be made again.
ANDROID_API status_t defaultServiceManager(sp<IServiceManager>* manager);
// The same, null when no manager can be reached.
ANDROID_API sp<IServiceManager> defaultServiceManager();
// Whether a manager answers on /dev/binder while this process is on the
// socket stand-in: asked when defaultServiceManager() finds none, it tells
// that the manager was started again once the binder driver came. A
// serving process starts again to meet it there.
ANDROID_API bool defaultServiceManagerMovedToDriver();
// Why the last attempt to reach the manager found none, as one line, when
// there is more to say than that none runs: on the binder driver, a manager
// of a user this process does not trust, or one that did not answer in
// time; else a binder device that is there and did not open ("cannot open
// /dev/binder: Permission denied"). Empty otherwise.
ANDROID_API std::string defaultServiceManagerProblem();

}  // namespace android
