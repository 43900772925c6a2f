// servicehost: serves one echoing service per argument from one process and
// registers them with the service manager, in command-line order, and again
// with each manager started after one went away.
#include <binder/BinderServer.h>
#include <startup/Daemon.h>
#include <startup/Program.h>
#include <startup/Report.h>
#include <startup/Serve.h>
#include <utils/StatusText.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "HostArguments.h"
#include "Registrar.h"
#include "TransactionRecord.h"

using namespace android;

namespace {

// How long an ending host waits for its callers to let its services go:
// callers that only look a name up and call it take far less; one that
// keeps a service longer does not hold the host's end up.
constexpr std::chrono::milliseconds kReleaseWait{500};

}  // namespace

int main(int argc, char** argv) {
    startProgram("servicehost", ProgramKind::Server);
    HostArguments arguments;
    std::string problem;
    if (parseHostArguments(argc, argv, &arguments, &problem) != OK)
        usageError(problem);

    Daemon::start(arguments.background);
    TransactionRecord record;
    status_t status = OK;
    if (!arguments.recordFile.empty()) {
        status = record.open(arguments.recordFile);
        if (status != OK)
            fail("cannot open " + arguments.recordFile + ": " + systemErrorText(status));
    }
    std::unique_ptr<BinderServer> server;
    status = BinderServer::create(&server);
    if (status != OK)
        fail(std::string("cannot serve: ") + statusText(status));
    server->stopOnTerminationSignals();
    // Listen first: a client may call a service as soon as it is registered.
    status = server->listenForProcess(&problem);
    if (status != OK)
        fail("cannot listen: " + problem);
    // A manager started again on the binder driver, after this host took
    // the stand-in, is met by starting again: the same program (by its
    // path, which names the process), the same arguments, but already in
    // the background.
    char self[PATH_MAX] = {};
    if (readlink("/proc/self/exe", self, sizeof self - 1) < 0)
        failCall("readlink", -errno);
    std::vector<char*> again;
    for (int i = 0; i < argc; ++i) {
        if (i == 0 || strcmp(argv[i], "--daemon") != 0)
            again.push_back(argv[i]);
    }
    again.push_back(nullptr);
    Registrar registrar(arguments.services, record, *server, [&self, &again] {
        report(Priority::Info,
               "the service manager serves on the binder driver now; starting again there");
        execv(self, again.data());
        failCall("execv", -errno);
    });
    status = registrar.registerAll(&problem);
    // Stopped by SIGTERM or SIGINT before any manager came.
    if (status == -EINTR)
        return 0;
    if (status != OK)
        fail(problem);
    registrar.keepRegistered();
    const int exitStatus = serveUntilStopped(*server);
    // Gone from the manager, then from every caller, before the host ends:
    // the kernel's driver may never free a binder of a process that ends
    // while a call to it is on its way.
    registrar.withdraw();
    server->awaitReleased(kReleaseWait);
    return exitStatus;
}
