#pragma once

#include <binder/IServiceManager.h>
#include <utils/String16.h>

#include <service/command_outcome.h>

namespace service {

// Looks name up with the manager's check operation: true with binder set,
// null when no service is registered under name; false once a manager that
// could not be asked is reported (report_manager_failure), so that a failed
// lookup never passes for "not found". shown is name as an error prints it.
bool look_up_service(const android::sp<android::IServiceManager>& manager,
                     const android::String16& name, const char* shown,
                     android::sp<android::IBinder>* binder, CommandOutcome& outcome);

// A manager that could not be asked about what: kStatusNoServiceManager and
// the line "Unable to WHAT: TEXT (NAME)", the status's text and name.
void report_manager_failure(CommandOutcome& outcome, const char* what, android::status_t status);

}  // namespace service
