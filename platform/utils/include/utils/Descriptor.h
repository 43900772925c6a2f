#pragma once

#include <utils/Errors.h>
#include <utils/Export.h>
#include <utils/UniqueFd.h>

// Every descriptor the platform opens goes through here, so that none of
// them takes the number of a closed standard stream: text a program writes
// to standard output must never land in a connection.
namespace android {

// Takes fd, what a call that makes a descriptor returned (negative, with
// errno set, when that call failed): OK with the descriptor in out, moved to
// 3 or more when it was below; otherwise the negative errno of the call or
// of the move, with nothing left open.
ANDROID_API status_t takeDescriptor(int fd, UniqueFd* out);

}  // namespace android
