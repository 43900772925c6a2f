#pragma once

#include <sys/types.h>

namespace android {

// The users a process running as self trusts as it trusts itself: root and
// self. Their daemons may answer its clients, and they get the trusted
// shares of its servers.
inline bool isTrustedUser(uid_t user, uid_t self) {
    return user == 0 || user == self;
}

}  // namespace android
