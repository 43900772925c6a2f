#include <binder/BinderServer.h>

#include <unistd.h>

#include <atomic>
#include <csignal>

#include "objects/ObjectTable.h"
#include "server/ServerLoop.h"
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

BinderServer::BinderServer() : mLoop(std::make_unique<ServerLoop>()) {}

BinderServer::~BinderServer() {
    BinderServer* self = this;
    gSignalled.compare_exchange_strong(self, nullptr);
}

status_t BinderServer::listenForProcess() {
    return mLoop->listen(address::processName(getpid()));
}

status_t BinderServer::listenForServiceManager(const sp<BBinder>& manager) {
    status_t status = mLoop->listen(address::managerName());
    if (status == OK)
        ObjectTable::instance().publishAs(manager.get(), ObjectTable::kManagerObjectId);
    return status;
}

status_t BinderServer::listenForServiceManager(const sp<BBinder>& manager, UniqueFd listener) {
    status_t status = mLoop->listenOn(std::move(listener));
    if (status == OK)
        ObjectTable::instance().publishAs(manager.get(), ObjectTable::kManagerObjectId);
    return status;
}

void BinderServer::setLimits(const ConnectionLimits& limits) {
    mLoop->setLimits(limits);
}

std::string BinderServer::listenProblem() const {
    return mLoop->listenProblem();
}

status_t BinderServer::watch(int fd, DescriptorReady onReady) {
    return mLoop->watch(fd, std::move(onReady));
}

status_t BinderServer::watchFor(uid_t user, int fd, DescriptorReady onReady) {
    return mLoop->watch(fd, std::move(onReady), user);
}

void BinderServer::unwatch(int fd) {
    mLoop->unwatch(fd);
}

status_t BinderServer::serve() {
    return mLoop->run();
}

void BinderServer::stop() {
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
