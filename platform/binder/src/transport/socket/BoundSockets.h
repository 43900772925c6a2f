#pragma once

#include <string>

#include <utils/UniqueFd.h>

// The sockets this process listens at, removed at its exit: a daemon that
// fails after listening leaves no socket behind. A forked child that exits
// leaves its parent's alone. A socket is removed only while the name still
// holds the very one bound (the same device and inode): one that another
// process put there since, such as the system's service manager making its
// socket anew, is left.
namespace android::bound_sockets {

// Notes the socket name just bound in the place dir, known as path. The
// place's descriptor is kept to remove the socket through, never the path.
void add(UniqueFd dir, const std::string& name, const std::string& path);
// Removes the socket known as path from its place, and forgets it.
void remove(const std::string& path);

}  // namespace android::bound_sockets
