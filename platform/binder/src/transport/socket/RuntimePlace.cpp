#include "transport/socket/RuntimePlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "transport/socket/Descriptor.h"

namespace android::runtime_place {

namespace {

// Where root's place lies, and the name of a place within its directory.
constexpr const char* kSystemDirectory = "/run";
constexpr const char* kPlaceName = "tarsel";

// A directory opened and described, or why it is refused; or the system's
// failure to open it, when it ran out of something.
struct Opened {
    status_t status = OK;
    UniqueFd dir;
    struct stat st {};
    std::string why;
    bool failed = false;
};

// Out of descriptors or memory: a failure to report as it is, not a place
// to pass over.
bool outOfResources(int error) {
    return error == EMFILE || error == ENFILE || error == ENOMEM;
}

// Opens name within dir without following a symbolic link, and checks that
// it is a directory.
Opened openComponent(int dir, const std::string& name) {
    Opened opened;
    opened.dir.reset(
        aboveStandardStreams(openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC)));
    if (!opened.dir.valid() || fstat(opened.dir.get(), &opened.st) != 0) {
        const int error = errno;
        opened.status = -error;
        opened.why = error == ENOENT ? "does not exist" : strerror(error);
        opened.failed = outOfResources(error);
        return opened;
    }
    if (S_ISLNK(opened.st.st_mode)) {
        opened.why = "a symbolic link";
    } else if (!S_ISDIR(opened.st.st_mode)) {
        opened.why = "not a directory";
    } else {
        return opened;
    }
    opened.status = -ENOTDIR;
    opened.dir.reset();
    return opened;
}

// Opens an absolute path one component at a time, following no symbolic
// link on the way: what is opened is what was checked. The first component
// is opened by its absolute name rather than from an opened "/", which an
// emulator with a library root of its own (qemu-arm -L) would send there.
Opened openPath(const std::string& path) {
    Opened opened;
    if (path.empty() || path[0] != '/') {
        opened.status = BAD_VALUE;
        opened.why = "not an absolute path";
        return opened;
    }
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
        Opened next = opened.dir.valid() ? openComponent(opened.dir.get(), component)
                                         : openComponent(AT_FDCWD, walked);
        // A link or a file on the way is named: it may not be the last.
        if (next.status == -ENOTDIR && start < path.size())
            next.why = walked + " is " + next.why;
        if (next.status != OK)
            return next;
        opened = std::move(next);
    }
    if (!opened.dir.valid())
        return openComponent(AT_FDCWD, "/");
    return opened;
}

// The one line for a directory that could not be used.
std::string refusal(const std::string& path, const Opened& opened) {
    return (opened.failed ? "cannot open " : "refusing ") + path + ": " + opened.why;
}

// Why a runtime directory of uid's is not one by the XDG rules (owned by
// the user, mode 0700); empty when it is.
std::string notARuntimeDirectory(const struct stat& st, uid_t uid) {
    if (st.st_uid != uid)
        return "owned by another user";
    const mode_t mode = st.st_mode & 07777;
    if (mode != 0700) {
        char text[64];
        snprintf(text, sizeof text, "mode %04o, not 0700", static_cast<unsigned>(mode));
        return text;
    }
    return "";
}

// Why a place of owner's is unsafe (another owner, writable by others);
// empty when it is safe.
std::string unsafePlace(const struct stat& st, uid_t owner) {
    if (st.st_uid != owner)
        return "owned by another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "writable by others";
    return "";
}

// The runtime directory of uid, not root: $XDG_RUNTIME_DIR when it is one
// by the rules, otherwise /run/user/UID when that is. NAME_NOT_FOUND when
// neither is set or there; PERMISSION_DENIED when one was refused, with
// the first refusal in problem; another negative status when the system
// failed.
status_t runtimeDirectory(uid_t uid, Place* out, std::string* problem) {
    const std::string perUser = "/run/user/" + std::to_string(uid);
    std::vector<std::string> candidates;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    // The rules have a relative value ignored.
    if (runtime != nullptr && runtime[0] == '/')
        candidates.emplace_back(runtime);
    candidates.push_back(perUser);
    std::string refused;
    for (const std::string& candidate : candidates) {
        Opened opened = openPath(candidate);
        if (opened.failed) {
            *problem = refusal(candidate, opened);
            return opened.status;
        }
        if (opened.status == OK)
            opened.why = notARuntimeDirectory(opened.st, uid);
        if (opened.why.empty()) {
            out->dir = std::move(opened.dir);
            out->path = candidate;
            return OK;
        }
        const bool merelyAbsent = candidate == perUser && opened.status == -ENOENT;
        if (refused.empty() && !merelyAbsent)
            refused = refusal(candidate, opened);
    }
    if (refused.empty()) {
        *problem = "no runtime directory: set XDG_RUNTIME_DIR or create " + perUser;
        return NAME_NOT_FOUND;
    }
    *problem = refused;
    return PERMISSION_DENIED;
}

// The directory that holds uid's place; statuses as runtimeDirectory's.
status_t placeDirectory(uid_t uid, Place* out, std::string* problem) {
    if (uid != 0)
        return runtimeDirectory(uid, out, problem);
    Opened opened = openPath(kSystemDirectory);
    if (opened.status != OK) {
        *problem = refusal(kSystemDirectory, opened);
        return opened.failed ? opened.status : PERMISSION_DENIED;
    }
    out->dir = std::move(opened.dir);
    out->path = kSystemDirectory;
    return OK;
}

// The place within directory, checked as owner's; NAME_NOT_FOUND when it
// is not there, PERMISSION_DENIED with one line when it is refused, another
// negative status when the system failed.
status_t openPlace(const Place& directory, uid_t owner, Place* out, std::string* problem) {
    const std::string path = directory.path + "/" + kPlaceName;
    Opened opened = openComponent(directory.dir.get(), kPlaceName);
    if (opened.status == -ENOENT)
        return NAME_NOT_FOUND;
    if (opened.status == OK)
        opened.why = unsafePlace(opened.st, owner);
    if (!opened.why.empty()) {
        *problem = refusal(path, opened);
        return opened.failed ? opened.status : PERMISSION_DENIED;
    }
    out->dir = std::move(opened.dir);
    out->path = path;
    return OK;
}

// Gives a place just made its mode, whatever the umask: through a
// descriptor that can change it (an O_PATH one cannot), opened from the
// place's own.
status_t setMode(const Place& place, mode_t mode) {
    const UniqueFd writable(
        aboveStandardStreams(openat(place.dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
    if (!writable.valid() || fchmod(writable.get(), mode) != 0)
        return -errno;
    return OK;
}

}  // namespace

status_t own(Place* place, std::string* problem) {
    const uid_t uid = geteuid();
    Place directory;
    status_t status = placeDirectory(uid, &directory, problem);
    if (status != OK)
        return status;
    // Root's place is searched by every user's clients; a user's own by
    // that user's alone.
    const mode_t mode = uid == 0 ? 0755 : 0700;
    const bool made = mkdirat(directory.dir.get(), kPlaceName, mode) == 0;
    if (!made && errno != EEXIST) {
        const int error = errno;
        *problem = "cannot create " + directory.path + "/" + kPlaceName + ": " + strerror(error);
        return -error;
    }
    status = openPlace(directory, uid, place, problem);
    if (status == NAME_NOT_FOUND)
        *problem = directory.path + "/" + kPlaceName + ": removed as it was made";
    if (status != OK)
        return status;
    if (made && (status = setMode(*place, mode)) != OK) {
        *problem = "cannot set the mode of " + place->path + ": " + strerror(-status);
        return status;
    }
    return OK;
}

status_t toSearch(std::vector<Place>* places) {
    places->clear();
    const uid_t uid = geteuid();
    std::string ignored;
    if (uid != 0) {
        Place directory;
        status_t status = runtimeDirectory(uid, &directory, &ignored);
        Place mine;
        if (status == OK)
            status = openPlace(directory, uid, &mine, &ignored);
        if (status == OK)
            places->push_back(std::move(mine));
        else if (status == PERMISSION_DENIED)
            return OK;
        else if (status != NAME_NOT_FOUND)
            return status;
    }
    Place directory;
    status_t status = placeDirectory(0, &directory, &ignored);
    Place system;
    if (status == OK)
        status = openPlace(directory, 0, &system, &ignored);
    if (status == OK)
        places->push_back(std::move(system));
    else if (status != NAME_NOT_FOUND && status != PERMISSION_DENIED)
        return status;
    return OK;
}

}  // namespace android::runtime_place
