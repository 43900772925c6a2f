#pragma once

#include <binder/IBinder.h>
#include <utils/String16.h>

namespace service {

// The interface descriptor that binder reports, or an empty string when the
// binder is null or the query fails or is not answered within
// android::exchangeDeadline().
android::String16 query_interface_descriptor(const android::sp<android::IBinder>& binder);

}  // namespace service
