/*
 * Puts one interface over two ways of serving: a socket loop or a loop on the binder driver. The
 * constructor asks onDriver() once and creates just one of mLoop and mDriverLoop; later calls test
 * mDriverLoop to pick their path. Listening makes the process reachable, serve() runs the loop,
 * and stop() ends it, also from SIGTERM or SIGINT once stopOnTerminationSignals() has named this
 * server.
 */
#include <binder/BinderServer.h>

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "Address.h"
#include "ObjectTable.h"
#include "ServerLoop.h"
#include "transport/Transport.h"
#include "transport/driver/DriverLoop.h"
#include "transport/driver/DriverThread.h"

namespace android {

namespace {

// The server that SIGTERM and SIGINT stop, if any.
std::atomic<BinderServer*> gSignalled{nullptr};

// Runs in signal context, so everything stop() reaches on either loop must be async-signal-safe:
// no locks, no allocation.
void onTerminationSignal(int) {
    if (BinderServer* server = gSignalled.load())
        server->stop();
}

}  // namespace

BinderServer::BinderServer() {
    if (onDriver())
        mDriverLoop = std::make_unique<DriverLoop>();
    else
        mLoop = std::make_unique<ServerLoop>();
}

BinderServer::~BinderServer() {
    BinderServer* self = this;
    // Clears the pointer only while it still names this server, so destroying one server does not
    // disarm another that took the signals later. The exchange overwrites its first argument on
    // failure, hence the local copy of this.
    gSignalled.compare_exchange_strong(self, nullptr);
}

status_t BinderServer::listenForProcess() {
    // The driver delivers what is sent to this process's objects: there is
    // no address to take.
    if (mDriverLoop)
        return chosenTransport().status;
    return mLoop->listen(address::processName(getpid()));
}

status_t BinderServer::listenForServiceManager(const sp<BBinder>& manager) {
    if (mDriverLoop) {
        const TransportChoice& transport = chosenTransport();
        if (transport.driver == nullptr)
            return transport.status;
        // Published before this process becomes the context manager, so that the first transaction
        // to arrive already finds the object under its fixed id.
        ObjectTable::instance().publishAs(manager.get(), ObjectTable::kManagerObjectId);
        return DriverThread::current()->becomeContextManager(ObjectTable::kManagerObjectId);
    }
    status_t status = mLoop->listen(address::managerName());
    // Only a successful listen publishes the manager; after a failure the fixed id is left as it
    // was.
    if (status == OK)
        ObjectTable::instance().publishAs(manager.get(), ObjectTable::kManagerObjectId);
    return status;
}

status_t BinderServer::listenForServiceManager(const sp<BBinder>& manager, UniqueFd listener) {
    // A socket handed over has no use on the driver.
    if (mDriverLoop)
        return listenForServiceManager(manager);
    status_t status = mLoop->listenOn(std::move(listener));
    if (status == OK)
        ObjectTable::instance().publishAs(manager.get(), ObjectTable::kManagerObjectId);
    return status;
}

void BinderServer::setLimits(const ConnectionLimits& limits) {
    // On the driver, the receive buffer bounds what a client may send.
    if (mLoop)
        mLoop->setLimits(limits);
}

std::string BinderServer::listenProblem() const {
    if (mDriverLoop)
        return chosenTransport().problem;
    return mLoop->listenProblem();
}

std::string BinderServer::transportDescription() {
    return android::transportDescription();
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
    // Stored before the handlers are installed, so that an early signal finds the server. There is
    // one slot for the process: a later call from another server replaces this one.
    gSignalled.store(this);
    struct sigaction action {};
    // No SA_RESTART is set, so a blocking call that the signal interrupts may fail with EINTR.
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

}  // namespace android
