#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <binder/IServiceManager.h>

#include "HostArguments.h"

namespace android {

class TransactionRecord;

// Keeps a host's services registered: once with the manager running at
// start, then again with each manager that comes after one went away.
class Registrar {
public:
    Registrar(const std::vector<ServiceSpec>& specs, TransactionRecord& record)
        : mSpecs(specs), mRecord(record) {}
    ~Registrar();
    Registrar(const Registrar&) = delete;
    Registrar& operator=(const Registrar&) = delete;

    // Makes the services once the running manager is reached, and registers
    // every one; false with one line in problem at the first that fails.
    bool registerAll(std::string* problem);
    // From now on, registers them again whenever the manager has come back.
    void keepRegistered();

private:
    bool registerWith(const sp<IServiceManager>& manager, std::string* problem);
    void watch();

    const std::vector<ServiceSpec>& mSpecs;
    TransactionRecord& mRecord;
    std::vector<std::pair<std::string, sp<IBinder>>> mServices;
    sp<IServiceManager> mRegisteredWith;
    std::mutex mLock;
    std::condition_variable mWake;
    bool mStopping = false;
    std::thread mWatcher;
};

// A service name as it may be printed in one line: control characters
// written as \xHH.
std::string printableName(const std::string& name);

}  // namespace android
