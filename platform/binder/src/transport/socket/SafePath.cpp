/*
 * Walks an absolute path downwards, opening each directory relative to the descriptor of the one
 * before. openDirectory splits the path and passes the components one by one to openDirectoryAt,
 * which refuses a link or anything else that is no directory. The caller's out is filled only when
 * the whole walk has succeeded.
 */
#include "transport/socket/SafePath.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

#include <utils/Descriptor.h>
#include <utils/StatusText.h>

namespace android::safe_path {

status_t openDirectoryAt(int dir, const std::string& name, Directory* out, std::string* why) {
    Directory opened;
    status_t status =
        takeDescriptor(openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC), &opened.fd);
    if (status == OK && fstat(opened.fd.get(), &opened.st) != 0)
        status = -errno;
    if (status != OK) {
        *why = status == -ENOENT ? "does not exist" : statusText(status);
        return status;
    }
    // O_PATH together with O_NOFOLLOW opens a final symbolic link itself instead of failing, so
    // this test is what refuses links.
    if (S_ISLNK(opened.st.st_mode)) {
        *why = "a symbolic link";
        return -ENOTDIR;
    }
    if (!S_ISDIR(opened.st.st_mode)) {
        *why = "not a directory";
        return -ENOTDIR;
    }
    *out = std::move(opened);
    return OK;
}

status_t openDirectory(const std::string& path, Directory* out, std::string* why) {
    if (path.empty() || path[0] != '/') {
        *why = "not an absolute path";
        return BAD_VALUE;
    }
    Directory opened;
    std::string walked;
    size_t start = 1;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        // Doubled slashes and dots drop out: "/run//user/." yields "run", "", "user" and ".", and
        // walked ends as "/run/user".
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        walked.append("/").append(component);
        Directory next;
        const status_t status = opened.fd.valid()
                                    ? openDirectoryAt(opened.fd.get(), component, &next, why)
                                    : openDirectoryAt(AT_FDCWD, walked, &next, why);
        // A link or a file on the way is named: it may not be the last.
        if (status == -ENOTDIR && start < path.size())
            *why = walked + " is " + *why;
        if (status != OK)
            return status;
        opened = std::move(next);
    }
    // A path such as "/" or "/." has no component to open and means the root itself.
    if (!opened.fd.valid())
        return openDirectoryAt(AT_FDCWD, "/", out, why);
    *out = std::move(opened);
    return OK;
}

}  // namespace android::safe_path
