#include <binder/BinderServer.h>

#include <unistd.h>

#include <atomic>
#include <csignal>

#include <binder_private/ServiceManagerProtocol.h>

#include "objects/ObjectTable.h"
#include "server/ServerLoop.h"
#include "transport/driver/DriverLoop.h"
#include "transport/driver/DriverProcess.h"
#include "transport/driver/DriverThread.h"
#include "transport/driver/DriverTransport.h"
#include "transport/socket/Address.h"

namespace android {

namespace {

// The server that SIGTERM and SIGINT stop, if any.
std::atomic<BinderServer*> gSignalled{nullptr};

void onTerminationSignal(int) {
    if (BinderServer* server = gSignalled.load())
        server->stop();
}

}  // namespace

BinderServer::BinderServer() {
    if (driverTransport() != nullptr) {
        mDriverLoop = std::make_unique<DriverLoop>();
        DriverThread::setDispatch(dispatch);
    } else {
        mLoop = std::make_unique<ServerLoop>();
    }
}

BinderServer::~BinderServer() {
    BinderServer* self = this;
    gSignalled.compare_exchange_strong(self, nullptr);
}

status_t BinderServer::listenForProcess() {
    // The driver delivers what is sent to this process's objects: there is
    // no address to take.
    if (mDriverLoop)
        return driverTransport()->status();
    return mLoop->listen(address::processName(getpid()));
}

status_t BinderServer::listenForServiceManager(const sp<BBinder>& manager) {
    if (mDriverLoop) {
        DriverThread* thread = DriverThread::current();
        if (thread == nullptr)
            return driverTransport()->status();
        ObjectTable::instance().publishAs(manager.get(), service_manager_protocol::kManagerObject);
        return thread->becomeContextManager(service_manager_protocol::kManagerObject);
    }
    status_t status = mLoop->listen(address::managerName());
    if (status == OK)
        ObjectTable::instance().publishAs(manager.get(), service_manager_protocol::kManagerObject);
    return status;
}

status_t BinderServer::listenForServiceManager(const sp<BBinder>& manager, UniqueFd listener) {
    // A socket handed over has no use on the driver.
    if (mDriverLoop)
        return listenForServiceManager(manager);
    status_t status = mLoop->listenOn(std::move(listener));
    if (status == OK)
        ObjectTable::instance().publishAs(manager.get(), service_manager_protocol::kManagerObject);
    return status;
}

void BinderServer::setLimits(const ConnectionLimits& limits) {
    // On the driver, the receive buffer bounds what a client may send.
    if (mLoop)
        mLoop->setLimits(limits);
}

std::string BinderServer::listenProblem() const {
    if (mDriverLoop)
        return driverTransport()->problem();
    return mLoop->listenProblem();
}

std::string BinderServer::transportDescription() {
    const DriverTransport* driver = driverTransport();
    if (driver == nullptr)
        return std::string();
    if (driver->process() == nullptr)
        return "cannot use the binder driver: " + driver->problem();
    return "serving on the binder driver at " + driver->process()->path();
}

status_t BinderServer::watch(int fd, DescriptorReady onReady) {
    if (mDriverLoop)
        return mDriverLoop->watch(fd, std::move(onReady));
    return mLoop->watch(fd, std::move(onReady));
}

void BinderServer::unwatch(int fd) {
    if (mDriverLoop)
        mDriverLoop->unwatch(fd);
    else
        mLoop->unwatch(fd);
}

status_t BinderServer::serve() {
    if (mDriverLoop)
        return mDriverLoop->run();
    return mLoop->run();
}

void BinderServer::stop() {
    if (mDriverLoop)
        mDriverLoop->stop();
    else
        mLoop->stop();
}

void BinderServer::stopOnTerminationSignals() {
    gSignalled.store(this);
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace android
