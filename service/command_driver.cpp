#include <service/command_driver.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include <utils/String16.h>
#include <utils/TextOutput.h>

#include <service/commands.h>
#include <service/service_lookup.h>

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
    sp<IBinder> binder;
    if (!look_up_service(manager, String16(name), name, &binder, outcome))
        return;
    aout << "Service " << name << (binder != nullptr ? ": found" : ": not found") << endl;
}

void run_command(const sp<IServiceManager>& manager, int argc, char* argv[],
                 CommandOutcome& outcome) {
    // Start option reading afresh, so the driver can run more than once in a
    // process.
    optind = 0;
    while (getopt(argc, argv, kOptions) != -1) {
        // 'h', '?' and every unknown option (after getopt's own diagnostic).
        outcome.wants_usage = true;
    }
    if (outcome.wants_usage || optind >= argc) {
        outcome.wants_usage = true;
        return;
    }
    const char* command = argv[optind];
    const int next = optind + 1;
    if (strcmp(command, "check") == 0) {
        check_service(manager, argc, argv, next, outcome);
    } else if (strcmp(command, "list") == 0) {
        list_services(manager, outcome);
    } else if (strcmp(command, "call") == 0) {
        call_service(manager, argc, argv, next, outcome);
    } else {
        report_usage_error(outcome, "Unknown command ", command);
    }
}

// Output that never reached standard output is a failure, reported once the
// command has run to its end. A failing standard error cannot be reported
// anywhere, so nothing more is tried for it.
void report_lost_output(CommandOutcome& outcome) {
    aout.flush();
    if (const int error = aout.takeWriteError())
        report_error(outcome, kStatusFailure, "write error: ", strerror(error));
}

}  // namespace

int run_service_tool(const sp<IServiceManager>& manager, int argc, char* argv[]) {
    CommandOutcome outcome;
    if (manager == nullptr) {
        // The line, and why when the system can say more than
        // that no manager runs.
        const std::string problem = android::defaultServiceManagerProblem();
        const std::string reason = problem.empty() ? std::string() : " (" + problem + ")";
        report_error(outcome, kStatusNoServiceManager, "Unable to get default service manager!",
                     reason.c_str());
    } else {
        run_command(manager, argc, argv, outcome);
        if (outcome.wants_usage)
            print_usage();
    }
    report_lost_output(outcome);
    return outcome.status;
}

}  // namespace service
