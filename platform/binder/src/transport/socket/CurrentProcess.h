#pragma once

#include <sys/types.h>

namespace android {

// This process's id, without a system call each time: every binder read
// from a parcel is compared with it. Kept right in a child made by fork().
pid_t currentProcess();

}  // namespace android
