// servicemanager: the registry of named services that every process reaches
// at one fixed address.
#include <binder/BinderServer.h>
#include <startup/Daemon.h>
#include <startup/DescriptorLimit.h>
#include <startup/StandardStreams.h>
#include <utils/StatusText.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "ManagerBinder.h"
#include "ServiceRegistry.h"

using namespace android;

namespace {

// The manager's requests carry a name and a binder, never megabytes: one
// announced past this is refused at its header.
constexpr uint32_t kMaxRequestSize = 64 * 1024;

constexpr const char* kUsage = "want [--daemon] [--stale NAME]...";

[[noreturn]] void badArguments(const std::string& problem) {
    fprintf(stderr, "servicemanager: %s (%s)\n", problem.c_str(), kUsage);
    exit(2);
}

}  // namespace

int main(int argc, char** argv) {
    if (!ensureStandardStreams()) {
        fprintf(stderr, "servicemanager: open /dev/null: %s\n", strerror(errno));
        return 1;
    }
    bool background = false;
    ServiceRegistry registry;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--daemon") == 0) {
            background = true;
        } else if (strcmp(argv[i], "--stale") == 0 && i + 1 < argc) {
            const String16 name(argv[++i]);
            registry.addStale(std::u16string(name.c_str(), name.size()));
        } else {
            badArguments(std::string("bad argument '") + argv[i] + "'");
        }
    }

    Daemon::start("servicemanager", background);
    raiseDescriptorLimit();
    BinderServer server;
    server.stopOnTerminationSignals();
    ConnectionLimits limits;
    limits.maxRequestSize = kMaxRequestSize;
    server.setLimits(limits);
    sp<ManagerBinder> manager = new ManagerBinder(registry);
    status_t status = server.listenForServiceManager(manager);
    if (status == ALREADY_EXISTS)
        Daemon::fail("a service manager is already running");
    if (status != OK) {
        Daemon::fail(std::string("cannot listen: ") + statusText(status));
    }
    server.setConnectionClosedListener([&registry](uint64_t id) { registry.dropOwner(id); });
    Daemon::ready();
    status = server.serve();
    if (status != OK) {
        fprintf(stderr, "servicemanager: %s\n", statusText(status));
        return 1;
    }
    return 0;
}
