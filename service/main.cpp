/*
 * Runs the tool against the default service manager and drops that reference before returning the
 * tool's exit status.
 */
#include <cstdio>

#include <binder/IServiceManager.h>

#include <service/command_driver.h>

int main(int argc, char* argv[]) {
    android::sp<android::IServiceManager> manager = android::defaultServiceManager();
    fflush(stdout);
    int status = service::run_service_tool(manager, argc, argv);
    manager.clear();
    return status;
}
