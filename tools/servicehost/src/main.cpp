// servicehost: serves one echoing service per argument from one process and
// registers them with the service manager, in command-line order.
#include <binder/BinderServer.h>
#include <binder/IServiceManager.h>
#include <startup/Daemon.h>
#include <startup/DescriptorLimit.h>
#include <startup/StandardStreams.h>
#include <utils/StatusText.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "HostArguments.h"
#include "HostedService.h"
#include "TransactionRecord.h"

using namespace android;

namespace {

void registerAll(const HostArguments& arguments, TransactionRecord& record) {
    sp<IServiceManager> manager = defaultServiceManager();
    if (manager == nullptr) {
        if (errno == ECONNREFUSED || errno == ENOENT)
            Daemon::fail("no service manager is running");
        Daemon::fail(std::string("cannot reach the service manager: ") + strerror(errno));
    }
    for (const ServiceSpec& spec : arguments.services) {
        sp<IBinder> service = new HostedService(spec, record);
        status_t status = manager->addService(String16(spec.name.c_str()), service);
        if (status == ALREADY_EXISTS) {
            Daemon::fail("service '" + spec.name + "' is already registered");
        }
        if (status != OK) {
            Daemon::fail("cannot register service '" + spec.name + "': " + statusText(status));
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!ensureStandardStreams()) {
        fprintf(stderr, "servicehost: open /dev/null: %s\n", strerror(errno));
        return 1;
    }
    HostArguments arguments;
    std::string problem;
    if (!parseHostArguments(argc, argv, &arguments, &problem)) {
        fprintf(stderr, "servicehost: %s\n", problem.c_str());
        return 2;
    }

    Daemon::start("servicehost", arguments.background);
    TransactionRecord record;
    if (!arguments.recordFile.empty() && !record.open(arguments.recordFile)) {
        Daemon::fail("cannot open " + arguments.recordFile + ": " + strerror(errno));
    }
    raiseDescriptorLimit();
    BinderServer server;
    server.stopOnTerminationSignals();
    // Listen first: a client may call a service as soon as it is registered.
    status_t status = server.listenForProcess();
    if (status != OK)
        Daemon::fail(std::string("cannot listen: ") + statusText(status));
    registerAll(arguments, record);
    Daemon::ready();
    status = server.serve();
    if (status != OK) {
        fprintf(stderr, "servicehost: %s\n", statusText(status));
        return 1;
    }
    return 0;
}
