#pragma once

#include <sys/stat.h>

#include <string>

#include <utils/Errors.h>
#include <utils/UniqueFd.h>

// Directories opened without following a symbolic link anywhere on the way,
// so that what is used afterwards, through the descriptor, is what was
// checked.
namespace android::safe_path {

// An O_PATH descriptor of a directory, and what fstat told of it.
struct Directory {
    UniqueFd fd;
    struct stat st {};
};

// Opens name within the directory dir (AT_FDCWD for an absolute name).
// -ENOTDIR when it is a symbolic link or no directory; otherwise the
// system's negative errno. On failure, why says what was found in a few
// words ("does not exist", "a symbolic link").
status_t openDirectoryAt(int dir, const std::string& name, Directory* out, std::string* why);

// Opens an absolute path one component at a time. The first component is
// opened by its absolute name rather than from an opened "/", which an
// emulator with a library root of its own (qemu-arm -L) would send there.
// Statuses as openDirectoryAt's, BAD_VALUE for a relative path; a link or a
// file on the way is named in why ("/a/b is a symbolic link").
status_t openDirectory(const std::string& path, Directory* out, std::string* why);

}  // namespace android::safe_path
