#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <utils/Errors.h>
#include <utils/UniqueFd.h>

// Where a user's daemons put their sockets: a directory that only that user
// (and root) can write, so that no other user can take an address, keep a
// daemon from starting or pose as one. Root's is a fixed system place,
// /run/tarsel; any other user's lies in its runtime directory
// ($XDG_RUNTIME_DIR, or else /run/user/UID), which must be a directory of
// that user's, mode 0700, and no symbolic link.
namespace android::runtime_place {

// A place, opened once. Everything done there goes through dir, never
// through path again: renaming or replacing anything along path afterwards
// changes nothing. path is for messages.
struct Place {
    UniqueFd dir;  // an O_PATH descriptor of the directory
    std::string path;
};

// This process's own place, created when missing (mode 0755 for root, 0700
// for others); or a negative status with one line in problem when there is
// none, or when it is not safe to use.
status_t own(Place* place, std::string* problem);

// The places a client looks in, in order: root's clients only the system
// place; another user's its own place first (when it exists), then the
// system place. None at all when that user's runtime directory or place is
// there but refused: whoever can make it so must not be able to send the
// user's clients elsewhere. A negative status when the system failed to
// open one (out of descriptors, say). The directories that hold the places
// are walked and checked once per process; each search opens the places.
status_t toSearch(std::vector<Place>* places);

// Where process pid of another user than root and this process's own
// listens: its user's place in the runtime directory that its environment
// named when it started, or else /run/user/UID, checked as that user's.
// Only root gets through a runtime directory of another user's. NAME_NOT_FOUND
// for a process of root's or this process's own user, another negative
// status when there is no such place.
status_t ofProcess(pid_t pid, Place* place);

}  // namespace android::runtime_place
