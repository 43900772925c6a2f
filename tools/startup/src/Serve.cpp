#include <startup/Serve.h>

#include <binder/BinderServer.h>
#include <startup/Daemon.h>
#include <startup/Report.h>
#include <utils/StatusText.h>

#include <string>

int serveUntilStopped(android::BinderServer& server) {
    Daemon::ready();
    // Once ready, where the daemon's own lines go (a background one's go
    // nowhere): the stand-in is the default and says nothing; the driver
    // names itself.
    if (const std::string transport = android::BinderServer::transportDescription();
        !transport.empty())
        report(Priority::Info, transport);
    const android::status_t status = server.serve();
    if (status != android::OK) {
        report(Priority::Error, android::statusText(status));
        return 1;
    }
    return 0;
}
