#pragma once

#include <binder/IServiceManager.h>

namespace service {

// Runs the tool's command line against the given service manager (null when
// none could be had) and returns the exit status.
int run_service_tool(const android::sp<android::IServiceManager>& manager, int argc, char* argv[]);

}  // namespace service
