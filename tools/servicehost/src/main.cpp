// servicehost: serves one echoing service per argument from one process and
// registers them with the service manager, in command-line order, and again
// with each manager started after one went away.
#include <binder/BinderServer.h>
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
#include "Registrar.h"
#include "TransactionRecord.h"

using namespace android;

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
    status_t status = OK;
    if (!arguments.recordFile.empty()) {
        status = record.open(arguments.recordFile);
        if (status != OK)
            Daemon::fail("cannot open " + arguments.recordFile + ": " + strerror(-status));
    }
    raiseDescriptorLimit();
    BinderServer server;
    server.stopOnTerminationSignals();
    // Listen first: a client may call a service as soon as it is registered.
    status = server.listenForProcess();
    if (status != OK)
        Daemon::fail("cannot listen: " + server.listenProblem());
    Registrar registrar(arguments.services, record);
    if (!registrar.registerAll(&problem))
        Daemon::fail(problem);
    registrar.keepRegistered();
    Daemon::ready();
    status = server.serve();
    if (status != OK) {
        fprintf(stderr, "servicehost: %s\n", statusText(status));
        return 1;
    }
    return 0;
}
