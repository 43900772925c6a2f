// servicemanager: the registry of named services that every process of its
// user, and of the users that look in root's place, reaches at one address.
#include <binder/BinderServer.h>
#include <startup/Daemon.h>
#include <startup/DescriptorLimit.h>
#include <startup/Readiness.h>
#include <startup/SocketActivation.h>
#include <startup/StandardStreams.h>
#include <utils/StatusText.h>

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "ManagerBinder.h"
#include "ServiceRegistry.h"

using namespace android;

namespace {

// The manager's requests carry a name and a binder, never megabytes: one
// announced past this is refused at its header.
constexpr uint32_t kMaxRequestSize = 64 * 1024;

constexpr const char* kUsage =
    "want [--daemon] [--allow-uid UID]... [--stale NAME]... [--request-deadline MS]";

[[noreturn]] void badArguments(const std::string& problem) {
    fprintf(stderr, "servicemanager: %s (%s)\n", problem.c_str(), kUsage);
    exit(2);
}

bool parseUid(const char* text, uid_t* uid) {
    char* end = nullptr;
    errno = 0;
    const unsigned long value = strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' ||
        value >= static_cast<unsigned long>(static_cast<uid_t>(-1))) {
        return false;
    }
    *uid = static_cast<uid_t>(value);
    return true;
}

// A whole number of milliseconds from 1 to a day.
bool parseMilliseconds(const char* text, std::chrono::milliseconds* deadline) {
    constexpr unsigned long kDay = 24ul * 60 * 60 * 1000;
    char* end = nullptr;
    errno = 0;
    const unsigned long value = strtoul(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value == 0 || value > kDay) {
        return false;
    }
    *deadline = std::chrono::milliseconds(value);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!ensureStandardStreams()) {
        fprintf(stderr, "servicemanager: open /dev/null: %s\n", strerror(errno));
        return 1;
    }
    bool background = false;
    // Who may register: root, the manager's own user, and those admitted;
    // the first two hold as many names as they like.
    std::set<uid_t> registrants = {0, geteuid()};
    ServiceRegistry registry(registrants);
    ConnectionLimits limits;
    limits.maxRequestSize = kMaxRequestSize;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--daemon") == 0) {
            background = true;
        } else if (strcmp(argv[i], "--allow-uid") == 0 && i + 1 < argc) {
            uid_t uid;
            if (!parseUid(argv[++i], &uid))
                badArguments(std::string("bad user id '") + argv[i] + "'");
            registrants.insert(uid);
        } else if (strcmp(argv[i], "--stale") == 0 && i + 1 < argc) {
            const String16 name(argv[++i]);
            registry.addStale(std::u16string(name.c_str(), name.size()));
        } else if (strcmp(argv[i], "--request-deadline") == 0 && i + 1 < argc) {
            if (!parseMilliseconds(argv[++i], &limits.requestDeadline))
                badArguments(std::string("bad request deadline '") + argv[i] + "'");
        } else {
            badArguments(std::string("bad argument '") + argv[i] + "'");
        }
    }

    // A socket made for us by the system's service manager, taken before
    // going to the background: it was passed to this very process.
    UniqueFd activated;
    std::string problem;
    const status_t activation = takeActivatedSocket(&activated, &problem);
    if (activation != OK && activation != NAME_NOT_FOUND) {
        fprintf(stderr, "servicemanager: %s\n", problem.c_str());
        return 1;
    }

    Daemon::start("servicemanager", background);
    raiseDescriptorLimit();
    BinderServer server;
    server.stopOnTerminationSignals();
    server.setLimits(limits);
    sp<ManagerBinder> manager = new ManagerBinder(registry, std::move(registrants));
    status_t status = activated.valid()
                          ? server.listenForServiceManager(manager, std::move(activated))
                          : server.listenForServiceManager(manager);
    if (status == ALREADY_EXISTS)
        Daemon::fail("a service manager is already running");
    if (status != OK)
        Daemon::fail("cannot listen: " + server.listenProblem());
    // A registrant's names go the moment its process exits.
    registry.setProcessWatch(
        [&server, &registry](int descriptor, pid_t pid) {
            server.watch(descriptor, [&registry, pid] { registry.dropProcess(pid); });
        },
        [&server](int descriptor) { server.unwatch(descriptor); });
    notifyReady("servicemanager");
    Daemon::ready();
    status = server.serve();
    if (status != OK) {
        fprintf(stderr, "servicemanager: %s\n", statusText(status));
        return 1;
    }
    return 0;
}
