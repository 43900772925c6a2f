#include <binder/IServiceManager.h>
#include <utils/StatusText.h>
#include <utils/TextOutput.h>

#include <service/commands.h>
#include <service/interface_descriptor.h>
#include <service/listed_text.h>

namespace service {

using android::aout;
using android::endl;

void list_services(const android::sp<android::IServiceManager>& manager, CommandOutcome& outcome) {
    android::Vector<android::String16> names;
    if (const android::status_t status = manager->listServices(&names); status != android::OK) {
        report_error(outcome, kStatusNoServiceManager,
                     "Unable to list services: ", android::statusText(status));
        return;
    }
    aout << "Found " << names.size() << " services:" << endl;
    // Each service is looked up and asked as its line is written: a service
    // that went away since the list was made still gets its line.
    for (size_t i = 0; i < names.size(); ++i) {
        android::sp<android::IBinder> binder = manager->checkService(names[i]);
        aout << i << "\t" << to_listed_text(names[i]) << ": ["
             << to_listed_text(query_interface_descriptor(binder)) << "]" << endl;
    }
}

}  // namespace service
