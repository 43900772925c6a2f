#pragma once

#include <string>

#include <utils/Errors.h>
#include <utils/UniqueFd.h>

// The listening socket that the system's service manager passed this
// process (LISTEN_FDS and LISTEN_PID, the first at descriptor 3), taken
// over and the variables removed, so that no child mistakes it for its own.
// OK with *socket set; NAME_NOT_FOUND when none was passed to this process;
// BAD_VALUE, with one line in *problem, when what was passed is not one
// listening Unix stream socket.
android::status_t takeActivatedSocket(android::UniqueFd* socket, std::string* problem);
