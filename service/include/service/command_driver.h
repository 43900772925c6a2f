#pragma once

#include <binder/IServiceManager.h>

namespace service {

// Exit statuses of the tool.
enum ExitStatus : int {
    kStatusOk = 0,
    kStatusUsageError = 10,
    kStatusNoServiceManager = 20,
};

// Runs the tool's command line against the given service manager (null when
// none could be had) and returns the exit status.
int run_service_tool(const android::sp<android::IServiceManager>& manager, int argc, char* argv[]);

}  // namespace service
