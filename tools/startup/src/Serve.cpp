/*
 * The starter is released before serving begins, so a later failure shows only in this process's
 * line and exit status.
 */
#include <startup/Serve.h>

#include <binder/BinderServer.h>
#include <startup/Daemon.h>
#include <startup/Report.h>
#include <utils/StatusText.h>

int serveUntilStopped(android::BinderServer& server) {
    Daemon::ready();
    const android::status_t status = server.serve();
    if (status != android::OK) {
        report(Priority::Error, android::statusText(status));
        return 1;
    }
    return 0;
}
