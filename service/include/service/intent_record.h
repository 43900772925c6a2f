#pragma once

#include <cstddef>
#include <optional>

#include <binder/Parcel.h>
#include <utils/String8.h>

namespace service {

// The intent record read from key=value arguments after the word "intent".
struct IntentRecord {
    static constexpr size_t kMaxCategories = 16;

    std::optional<android::String8> action;
    std::optional<android::String8> data;
    std::optional<android::String8> type;
    int32_t launch_flags = 0;
    std::optional<android::String8> component;
    // Read, bounded, and not sent: receivers expect the seven fields alone.
    android::String8 categories[kMaxCategories];
    size_t category_count = 0;
};

// Reads key=value arguments from argv[index] on, up to the end or the first
// argument without a key, which is left for the caller. Returns the record
// and sets index to the first argument not consumed.
IntentRecord read_intent_record(int argc, char* const argv[], int& index);

// Writes the record's seven fields: action, data, type, launch flags,
// component, 0, -1.
void write_intent_record(android::Parcel& parcel, const IntentRecord& record);

// An absent text as the 32-bit value -1, a present one as a UTF-16 string.
void write_optional_string(android::Parcel& parcel, const std::optional<android::String8>& text);

}  // namespace service
