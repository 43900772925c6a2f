#include <binder/BinderServer.h>

#include <unistd.h>

#include <atomic>
#include <csignal>

#include <binder_private/ServiceManagerProtocol.h>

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

BinderServer::BinderServer(std::unique_ptr<ServerLoop> loop) : mLoop(std::move(loop)) {}

status_t BinderServer::create(std::unique_ptr<BinderServer>* out) {
    std::unique_ptr<ServerLoop> loop;
    if (const status_t status = ServerLoop::create(&loop); status != OK)
        return status;
    out->reset(new BinderServer(std::move(loop)));
    return OK;
}

BinderServer::~BinderServer() {
    BinderServer* self = this;
    gSignalled.compare_exchange_strong(self, nullptr);
}

status_t BinderServer::listenForProcess(std::string* problem) {
    return mLoop->listen(address::processName(getpid()), problem);
}

status_t BinderServer::listenForServiceManager(const sp<BBinder>& manager, std::string* problem) {
    status_t status = mLoop->listen(address::managerName(), problem);
    if (status == OK)
        ObjectTable::instance().publishAs(manager.get(), service_manager_protocol::kManagerObject);
    return status;
}

status_t BinderServer::listenForServiceManager(const sp<BBinder>& manager, UniqueFd listener,
                                               std::string* problem) {
    status_t status = mLoop->listenOn(std::move(listener), problem);
    if (status == OK)
        ObjectTable::instance().publishAs(manager.get(), service_manager_protocol::kManagerObject);
    return status;
}

void BinderServer::setLimits(const ConnectionLimits& limits) {
    mLoop->setLimits(limits);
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

bool BinderServer::stoppedWithin(int milliseconds) const {
    return mLoop->stoppedWithin(milliseconds);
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
