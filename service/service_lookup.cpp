#include <service/service_lookup.h>

#include <string>

#include <utils/StatusName.h>
#include <utils/StatusText.h>

namespace service {

bool look_up_service(const android::sp<android::IServiceManager>& manager,
                     const android::String16& name, const char* shown,
                     android::sp<android::IBinder>* binder, CommandOutcome& outcome) {
    const android::status_t status = manager->checkService(name, binder);
    if (status == android::OK)
        return true;
    report_manager_failure(outcome, (std::string("check service ") + shown).c_str(), status);
    return false;
}

void report_manager_failure(CommandOutcome& outcome, const char* what, android::status_t status) {
    const char* name = android::statusName(status);
    const std::string named =
        " (" + (name != nullptr ? std::string(name) : std::to_string(status)) + ")";
    report_error(outcome, kStatusNoServiceManager, "Unable to ", what, ": ",
                 android::statusText(status), named.c_str());
}

}  // namespace service
