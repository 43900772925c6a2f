#include "transport/socket/SafePath.h"

#include <fcntl.h>

#include <cerrno>
#include <utility>

#include <utils/StatusText.h>

#include "transport/socket/Descriptor.h"

namespace android::safe_path {

status_t openDirectoryAt(int dir, const std::string& name, Directory* out, std::string* why) {
    Directory opened;
    opened.fd.reset(
        aboveStandardStreams(openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)));
    if (!opened.fd.valid() || fstat(opened.fd.get(), &opened.st) != 0) {
        const status_t status = -errno;
        *why = status == -ENOENT ? "does not exist" : statusText(status);
        return status;
    }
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
    if (!opened.fd.valid())
        return openDirectoryAt(AT_FDCWD, "/", out, why);
    *out = std::move(opened);
    return OK;
}

}  // namespace android::safe_path
