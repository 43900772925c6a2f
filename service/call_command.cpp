#include <cstring>
#include <string>

#include <binder/IServiceManager.h>
#include <binder/Parcel.h>
#include <utils/StatusName.h>
#include <utils/String16.h>
#include <utils/TextOutput.h>

#include <service/commands.h>
#include <service/intent_record.h>
#include <service/interface_descriptor.h>
#include <service/number_text.h>
#include <service/service_lookup.h>

namespace service {

using android::aout;
using android::endl;
using android::Parcel;
using android::sp;
using android::String16;

namespace {

// Writes the items from argv[index] on into the send parcel. On a bad item
// it reports it and stops: what was written before stays in the parcel.
void write_items(Parcel& data, int argc, char* const argv[], int index, CommandOutcome& outcome) {
    while (index < argc) {
        const char* word = argv[index++];
        if (strcmp(word, "i32") == 0) {
            if (index >= argc) {
                report_usage_error(outcome, "no integer supplied for 'i32'");
                return;
            }
            data.writeInt32(parse_int32(argv[index++]));
        } else if (strcmp(word, "s16") == 0) {
            if (index >= argc) {
                report_usage_error(outcome, "no string supplied for 's16'");
                return;
            }
            data.writeString16(String16(argv[index++]));
        } else if (strcmp(word, "null") == 0) {
            data.writeStrongBinder(nullptr);
        } else if (strcmp(word, "intent") == 0) {
            write_intent_record(data, read_intent_record(argc, argv, index));
        } else {
            report_usage_error(outcome, "unknown option ", word);
            return;
        }
    }
}

// A failed transaction's line: its status as a number, then the platform's
// name for it where there is one.
void report_transaction_failure(CommandOutcome& outcome, android::status_t status) {
    const char* name = android::statusName(status);
    const std::string named = name != nullptr ? std::string(" (") + name + ")" : "";
    report_error(outcome, kStatusFailure, "Transaction failed with status ", status, named.c_str());
}

}  // namespace

void call_service(const sp<android::IServiceManager>& manager, int argc, char* const argv[],
                  int first, CommandOutcome& outcome) {
    if (first >= argc) {
        report_usage_error(outcome, "No service specified for call");
        return;
    }
    if (first + 1 >= argc) {
        report_usage_error(outcome, "No code specified for call");
        return;
    }
    const char* name = argv[first];
    sp<android::IBinder> binder;
    if (!look_up_service(manager, String16(name), name, &binder, outcome))
        return;
    String16 descriptor = query_interface_descriptor(binder);
    const auto code = static_cast<uint32_t>(parse_int32(argv[first + 1]));
    if (binder == nullptr || descriptor.empty()) {
        report_error(outcome, kStatusFailure, "Service ", name, " does not exist");
        return;
    }

    Parcel data;
    Parcel reply;
    data.writeInterfaceToken(descriptor);
    write_items(data, argc, argv, first + 2, outcome);

    // Sent even after a bad item, with what was read before it. It waits
    // for as long as the service takes: what the user asked for may take
    // long, and the user who asked can end it.
    android::status_t status = binder->transact(code, data, &reply, 0);
    aout << "Result: ";
    reply.print(aout, 0);
    aout << endl;
    if (status != android::OK)
        report_transaction_failure(outcome, status);
}

}  // namespace service
