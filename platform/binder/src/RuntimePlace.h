#pragma once

#include <string>
#include <vector>

// Where a user's daemons put their sockets: a directory that only that user
// (and root) can write, so that no other user can take an address, keep a
// daemon from starting or pose as one. Root's is a fixed system place,
// /run/tarsel; any other user's lies in its runtime directory.
namespace android::runtime_place {

// This process's own place, created when missing; false with one line in
// problem when there is none, or when it is not safe to use (not a
// directory, a symbolic link, owned by another user, writable by others).
bool own(std::string* dir, std::string* problem);

// The places a client looks in, in order: root's clients only the system
// place; another user's its own place first (when it exists and is safe),
// then the system place.
std::vector<std::string> toSearch();

}  // namespace android::runtime_place
