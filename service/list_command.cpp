#include <binder/IServiceManager.h>
#include <utils/TextOutput.h>

#include <service/commands.h>
#include <service/interface_descriptor.h>
#include <service/listed_text.h>
#include <service/service_lookup.h>

namespace service {

using android::aout;
using android::endl;

void list_services(const android::sp<android::IServiceManager>& manager, CommandOutcome& outcome) {
    android::Vector<android::String16> names;
    if (const android::status_t status = manager->listServices(&names); status != android::OK) {
        report_manager_failure(outcome, "list services", status);
        return;
    }
    aout << "Found " << names.size() << " services:" << endl;
    // Each service is looked up and asked as its line is written: a service
    // that went away since the list was made still gets its line.
    for (size_t i = 0; i < names.size(); ++i) {
        android::sp<android::IBinder> binder;
        if (!look_up_service(manager, names[i], to_listed_text(names[i]).c_str(), &binder, outcome))
            return;
        aout << i << "\t" << to_listed_text(names[i]) << ": ["
             << to_listed_text(query_interface_descriptor(binder)) << "]" << endl;
    }
}

}  // namespace service
