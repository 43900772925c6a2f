// servicemanager: the registry of named services that every process of its
// user, and of the users that look in root's place, reaches at one address.
#include <binder/BinderServer.h>
#include <binder/CallingPeer.h>
#include <binder_private/ServiceManagerProtocol.h>
#include <startup/Daemon.h>
#include <startup/Program.h>
#include <startup/Readiness.h>
#include <startup/Report.h>
#include <startup/Serve.h>
#include <startup/SocketActivation.h>
#include <utils/StatusText.h>

#include <memory>
#include <string>

#include "ManagerArguments.h"
#include "ManagerBinder.h"
#include "ServiceRegistry.h"
#include "TakeoverNotices.h"

using namespace android;

namespace {

// How names are bound to their processes, said once at start.
const char* bindingDescription(ProcessBinding binding) {
    switch (binding) {
        case ProcessBinding::PeerDescriptor:
            return "names are bound to their processes by the kernel's process descriptors "
                   "(SO_PEERPIDFD)";
        case ProcessBinding::IdAndStart:
            return "names are bound to their processes by id and start time, read from /proc: this "
                   "kernel has no SO_PEERPIDFD";
        case ProcessBinding::WaitingSender:
            return "names are bound to their processes by the binder driver's sender, which waits "
                   "for the reply while the manager takes its process descriptor";
    }
    return "";
}

}  // namespace

int main(int argc, char** argv) {
    startProgram("servicemanager", ProgramKind::Server);
    ManagerArguments arguments;
    std::string problem;
    if (parseManagerArguments(argc, argv, &arguments, &problem) != OK)
        usageError(problem);
    ServiceRegistry registry;
    for (const std::string& stale : arguments.staleNames) {
        const String16 name(stale.c_str());
        registry.addStale(std::u16string(name.c_str(), name.size()));
    }
    ConnectionLimits limits;
    limits.maxRequestSize = service_manager_protocol::kMaxRequestSize;
    limits.requestDeadline = arguments.requestDeadline;

    // A socket made for us by the system's service manager, taken before
    // going to the background: it was passed to this very process.
    UniqueFd activated;
    const status_t activation = takeActivatedSocket(&activated, &problem);
    if (activation != OK && activation != NAME_NOT_FOUND)
        fail(problem);
    if (activated.valid())
        BinderServer::managerSocketGiven();

    Daemon::start(arguments.background);
    std::unique_ptr<BinderServer> created;
    status_t status = BinderServer::create(&created);
    if (status != OK)
        fail(std::string("cannot serve: ") + statusText(status));
    BinderServer& server = *created;
    server.stopOnTerminationSignals();
    server.setLimits(limits);
    sp<ManagerBinder> manager = new ManagerBinder(registry, arguments.allowedUids);
    status = activated.valid()
                 ? server.listenForServiceManager(manager, std::move(activated), &problem)
                 : server.listenForServiceManager(manager, &problem);
    if (status == ALREADY_EXISTS)
        fail("a service manager is already running");
    if (status != OK)
        fail("cannot listen: " + problem);
    // A registrant's names go the moment its process exits; the descriptor
    // held for it counts against its user's share.
    registry.setProcessWatch(
        [&server, &registry](const sp<IBinder>& served, int descriptor, pid_t pid, uid_t uid) {
            return server.watchServer(uid, served, descriptor,
                                      [&registry, pid] { registry.dropProcess(pid); });
        },
        [&server](int descriptor) { server.unwatchServer(descriptor); });
    // Made here, once in the background: a thread does not pass a fork.
    TakeoverNotices notices;
    registry.setTakeoverNotice([&notices](const sp<IBinder>& replaced, const std::u16string& name) {
        notices.send(replaced, name);
    });
    report(Priority::Info, bindingDescription(processBinding()));
    notifyReady();
    return serveUntilStopped(server);
}
