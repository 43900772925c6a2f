#include <service/command_driver.h>

#include <unistd.h>

#include <cstring>

#include <utils/String16.h>
#include <utils/TextOutput.h>

#include <service/commands.h>
#include <service/error_line.h>

namespace service {

using android::aout;
using android::endl;
using android::IBinder;
using android::IServiceManager;
using android::sp;
using android::String16;

namespace {

// The leading '+' stops option reading at the first argument that is not an
// option, on every C library, so a command's own hyphen words (a negative
// i32, say) stay with the command.
constexpr const char kOptions[] = "+h?";

void check_service(const sp<IServiceManager>& manager, int argc, char* argv[], int index,
                   CommandOutcome& outcome) {
    if (index >= argc) {
        report_usage_error(outcome, "No service specified for check");
        return;
    }
    const char* name = argv[index];
    sp<IBinder> binder = manager->checkService(String16(name));
    aout << "Service " << name << (binder != nullptr ? ": found" : ": not found") << endl;
}

}  // namespace

int run_service_tool(const sp<IServiceManager>& manager, int argc, char* argv[]) {
    if (manager == nullptr) {
        report_error("Unable to get default service manager!");
        return kStatusNoServiceManager;
    }

    CommandOutcome outcome;
    // Start option reading afresh, so the driver can run more than once in a
    // process.
    optind = 0;
    while (getopt(argc, argv, kOptions) != -1) {
        // 'h', '?' and every unknown option (after getopt's own diagnostic).
        outcome.wants_usage = true;
    }

    if (!outcome.wants_usage && optind < argc) {
        const char* command = argv[optind];
        int next = optind + 1;
        if (strcmp(command, "check") == 0) {
            check_service(manager, argc, argv, next, outcome);
        } else if (strcmp(command, "list") == 0) {
            list_services(manager);
        } else if (strcmp(command, "call") == 0) {
            call_service(manager, argc, argv, next, outcome);
        } else {
            report_usage_error(outcome, "Unknown command ", command);
        }
    } else {
        outcome.wants_usage = true;
    }

    if (outcome.wants_usage)
        print_usage();
    return outcome.status;
}

}  // namespace service
