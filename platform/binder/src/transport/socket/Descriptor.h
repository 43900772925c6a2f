#pragma once

#include <utils/UniqueFd.h>

// Every descriptor the library opens goes through here, so that none of them
// takes the number of a closed standard stream: text a program writes to
// standard output must never land in a connection.
namespace android {

// fd itself when it is 3 or more; otherwise a close-on-exec copy at 3 or
// more, with fd closed. A negative fd is passed through; when no copy can be
// made, fd is closed and -1 is returned with errno set.
int aboveStandardStreams(int fd);
// The same for a descriptor held: an invalid one when no copy can be made.
UniqueFd aboveStandardStreams(UniqueFd fd);

}  // namespace android
