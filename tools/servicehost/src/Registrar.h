#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <binder/BinderServer.h>
#include <binder/IServiceManager.h>

#include "HostArguments.h"

namespace android {

class TransactionRecord;

// Keeps a host's services registered: once with the manager at start
// (waited for when none runs yet), then again with each manager that comes
// after one went away. A name refused then, or lost, is asked for again on
// every look until it is registered, and said once when it is lost and once
// when it is back. A name the manager says a trusted registrant has taken
// over counts as lost, once the manager's own answer shows it points at
// another service: a notice alone, which anyone may send, changes nothing.
class Registrar {
public:
    // server is the host's own, whose stop() also ends the wait for a
    // manager. onManagerMoved is called, from any thread, when no manager
    // answers on this host's socket stand-in and one answers on the binder
    // driver: the manager was started again there, and the host must start
    // again to meet it.
    Registrar(const std::vector<ServiceSpec>& specs, TransactionRecord& record,
              const BinderServer& server, std::function<void()> onManagerMoved)
        : mSpecs(specs),
          mRecord(record),
          mServer(server),
          mOnManagerMoved(std::move(onManagerMoved)) {}
    ~Registrar();
    Registrar(const Registrar&) = delete;
    Registrar& operator=(const Registrar&) = delete;

    // Makes the services once a manager is reached, waiting for one to
    // start when none runs (saying so once) or until the server is stopped,
    // and registers every one. OK, or -EINTR when the server was stopped
    // first, or the status of the first that fails, with one line in
    // problem.
    status_t registerAll(std::string* problem);
    // From now on, registers them again whenever the manager has come back,
    // and each one not registered until it is.
    void keepRegistered();
    // Stops registering, and asks the manager to forget every name of this
    // process, as its end would: once the host has stopped serving.
    void withdraw();

private:
    struct Hosted {
        std::string name;
        sp<IBinder> binder;
        bool registered = false;
        bool lost = false;  // refused since it was last registered
    };

    // The manager in manager, once one runs; -EINTR when the server was
    // stopped first; another negative status with problem set when it
    // cannot be reached for another reason than that none runs.
    status_t waitForManager(sp<IServiceManager>* manager, std::string* problem);
    // Registers each name not registered yet.
    void registerMissing();
    // Asks the manager for the first name held and for each heard of as
    // taken over: all are registered again when it has none, and one it
    // finds under another service is said once, and lost.
    void checkHeldNames();
    // A manager that has none of the names: each is registered on the next
    // registerMissing().
    void forgetRegistrations();
    // Says once that service's name was taken over, and asks for it again.
    void sayTakenOver(Hosted& service);
    // From the services, on a notice: looked at on the next look.
    void heardTakenOver(const std::string& name);
    void watch();
    void stopWatching();

    const std::vector<ServiceSpec>& mSpecs;
    TransactionRecord& mRecord;
    const BinderServer& mServer;
    const std::function<void()> mOnManagerMoved;
    std::vector<Hosted> mServices;
    sp<IServiceManager> mRegisteredWith;
    std::mutex mLock;
    std::condition_variable mWake;
    bool mStopping = false;
    std::thread mWatcher;
    // Apart from mLock, which is held while the manager is asked: a notice
    // never waits for that.
    std::mutex mHeardLock;
    std::set<std::string> mHeard;
};

// A service name as it may be printed in one line: control characters
// written as \xHH.
std::string printableName(const std::string& name);

}  // namespace android
