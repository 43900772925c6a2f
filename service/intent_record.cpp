/*
 * Turns key=value arguments into an intent record and writes that record to a parcel. Reading
 * splits each argument, stores the values of known keys and moves the caller's index past what it
 * consumed. Writing is a separate step that uses the record alone, so nothing reaches the parcel
 * while arguments are still being read.
 */
#include <service/intent_record.h>

#include <cstring>
#include <string>

#include <utils/String16.h>

#include <service/number_text.h>

namespace service {

using android::String8;

namespace {

// Splits a copy of argument at '=' as strtok_r does: the key is the first
// run of characters other than '=', the value the second run, if any.
bool split_pair(const char* argument, std::string& key, std::optional<String8>& value) {
    // strtok_r overwrites separators with NULs, so it must not work on argv itself. "data=a=b"
    // gives key "data" and value "a"; "data=" gives a key and no value.
    std::string copy(argument);
    char* rest = nullptr;
    const char* first = strtok_r(&copy[0], "=", &rest);
    if (first == nullptr)
        return false;
    key = first;
    const char* second = strtok_r(nullptr, "=", &rest);
    value = second != nullptr ? std::optional<String8>(String8(second)) : std::nullopt;
    return true;
}

void read_categories(const std::optional<String8>& value, IntentRecord& record) {
    // A repeated key starts the list again; only the first category_count entries count, as older
    // names may remain behind them.
    record.category_count = 0;
    if (!value)
        return;
    std::string copy(value->c_str());
    char* rest = nullptr;
    // Empty names are skipped, so "a,,b" gives two; names after the sixteenth are dropped.
    for (const char* name = strtok_r(&copy[0], ",", &rest);
         name != nullptr && record.category_count < IntentRecord::kMaxCategories;
         name = strtok_r(nullptr, ",", &rest)) {
        record.categories[record.category_count++] = String8(name);
    }
}

}  // namespace

// When a key is repeated the last one wins, and a key without a value clears its field. A word
// without '=' is itself a key, so only an empty argument or one made of '=' alone ends the record
// early.
IntentRecord read_intent_record(int argc, char* const argv[], int& index) {
    IntentRecord record;
    std::string key;
    std::optional<String8> value;
    // An argument without a key ends the record, unconsumed.
    for (; index < argc && split_pair(argv[index], key, value); ++index) {
        if (key == "action") {
            record.action = value;
        } else if (key == "data") {
            record.data = value;
        } else if (key == "type") {
            record.type = value;
        } else if (key == "component") {
            record.component = value;
        } else if (key == "launchFlags") {
            // No value: no flags.
            record.launch_flags = value ? parse_int32(value->c_str()) : 0;
        } else if (key == "categories") {
            read_categories(value, record);
        }
        // Any other key is skipped.
    }
    return record;
}

void write_optional_string(android::Parcel& parcel, const std::optional<String8>& text) {
    if (text) {
        parcel.writeString16(android::String16(*text));
    } else {
        parcel.writeInt32(-1);
    }
}

// The fields carry no names, so their order and number are the format.
void write_intent_record(android::Parcel& parcel, const IntentRecord& record) {
    write_optional_string(parcel, record.action);
    write_optional_string(parcel, record.data);
    write_optional_string(parcel, record.type);
    parcel.writeInt32(record.launch_flags);
    write_optional_string(parcel, record.component);
    parcel.writeInt32(0);
    parcel.writeInt32(-1);
}

}  // namespace service
