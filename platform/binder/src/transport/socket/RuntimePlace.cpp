#include "transport/socket/RuntimePlace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>

#include <utils/Descriptor.h>
#include <utils/StatusText.h>

#include "transport/socket/SafePath.h"

namespace android::runtime_place {

namespace {

// Where root's place lies, and the name of a place within its directory.
constexpr const char* kSystemDirectory = "/run";
constexpr const char* kPlaceName = "tarsel";

// Out of descriptors or memory: a failure to report as it is, not a place
// to pass over.
bool outOfResources(status_t status) {
    return status == -EMFILE || status == -ENFILE || status == -ENOMEM;
}

// The one line for a directory that could not be used.
std::string refusal(const std::string& path, status_t status, const std::string& why) {
    return (outOfResources(status) ? "cannot open " : "refusing ") + path + ": " + why;
}

// Where the place within directory lies.
std::string placePath(const Place& directory) {
    return directory.path + "/" + kPlaceName;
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

// The runtime directory of uid, not root: runtime ($XDG_RUNTIME_DIR, or
// null) when it is one by the rules, otherwise /run/user/UID when that is.
// NAME_NOT_FOUND when neither is set or there; PERMISSION_DENIED when one
// was refused, with the first refusal in problem; another negative status
// when the system failed.
status_t runtimeDirectory(uid_t uid, const char* runtime, Place* out, std::string* problem) {
    const std::string perUser = "/run/user/" + std::to_string(uid);
    std::vector<std::string> candidates;
    // The rules have a relative value ignored.
    if (runtime != nullptr && runtime[0] == '/')
        candidates.emplace_back(runtime);
    candidates.push_back(perUser);
    std::string refused;
    for (const std::string& candidate : candidates) {
        safe_path::Directory opened;
        std::string why;
        const status_t status = safe_path::openDirectory(candidate, &opened, &why);
        if (outOfResources(status)) {
            *problem = refusal(candidate, status, why);
            return status;
        }
        if (status == OK)
            why = notARuntimeDirectory(opened.st, uid);
        if (why.empty()) {
            out->dir = std::move(opened.fd);
            out->path = candidate;
            return OK;
        }
        const bool merelyAbsent = candidate == perUser && status == -ENOENT;
        if (refused.empty() && !merelyAbsent)
            refused = refusal(candidate, status, why);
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
        return runtimeDirectory(uid, getenv("XDG_RUNTIME_DIR"), out, problem);
    safe_path::Directory opened;
    std::string why;
    if (const status_t status = safe_path::openDirectory(kSystemDirectory, &opened, &why);
        status != OK) {
        *problem = refusal(kSystemDirectory, status, why);
        return outOfResources(status) ? status : PERMISSION_DENIED;
    }
    out->dir = std::move(opened.fd);
    out->path = kSystemDirectory;
    return OK;
}

// The place within directory, checked as owner's; NAME_NOT_FOUND when it
// is not there, PERMISSION_DENIED with one line when it is refused, another
// negative status when the system failed.
status_t openPlace(const Place& directory, uid_t owner, Place* out, std::string* problem) {
    safe_path::Directory opened;
    std::string why;
    const status_t status =
        safe_path::openDirectoryAt(directory.dir.get(), kPlaceName, &opened, &why);
    if (status == -ENOENT)
        return NAME_NOT_FOUND;
    if (status == OK)
        why = unsafePlace(opened.st, owner);
    if (!why.empty()) {
        *problem = refusal(placePath(directory), status, why);
        return outOfResources(status) ? status : PERMISSION_DENIED;
    }
    out->dir = std::move(opened.fd);
    out->path = placePath(directory);
    return OK;
}

// Gives a place just made its mode, whatever the umask: through a
// descriptor that can change it (an O_PATH one cannot), opened from the
// place's own.
status_t setMode(const Place& place, mode_t mode) {
    UniqueFd writable;
    if (const status_t status = takeDescriptor(
            openat(place.dir.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC), &writable);
        status != OK) {
        return status;
    }
    if (fchmod(writable.get(), mode) != 0)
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
        const status_t failure = -errno;
        *problem = "cannot create " + placePath(directory) + ": " + statusText(failure);
        return failure;
    }
    status = openPlace(directory, uid, place, problem);
    if (status == NAME_NOT_FOUND)
        *problem = placePath(directory) + ": removed as it was made";
    if (status != OK)
        return status;
    if (made && (status = setMode(*place, mode)) != OK) {
        *problem = "cannot set the mode of " + place->path + ": " + statusText(status);
        return status;
    }
    return OK;
}

namespace {

// Where the places a client of uid looks in lie: walked and checked once.
struct Directories {
    uid_t uid = 0;
    // The user's runtime directory, when the user is not root and has one.
    std::optional<Place> user;
    // There but refused: no place at all is searched.
    bool userRefused = false;
    std::optional<Place> system;
};

status_t findDirectories(uid_t uid, Directories* out) {
    out->uid = uid;
    std::string ignored;
    if (uid != 0) {
        Place directory;
        const status_t status =
            runtimeDirectory(uid, getenv("XDG_RUNTIME_DIR"), &directory, &ignored);
        if (status == OK)
            out->user = std::move(directory);
        else if (status == PERMISSION_DENIED)
            out->userRefused = true;
        else if (status != NAME_NOT_FOUND)
            return status;
    }
    Place directory;
    const status_t status = placeDirectory(0, &directory, &ignored);
    if (status == OK)
        out->system = std::move(directory);
    else if (status != PERMISSION_DENIED)
        return status;
    return OK;
}

// The directories, found on the first search of this process (again only
// when its user changes, or when the system failed to open one). Called
// with gSearchLock held, which the directories are used under.
std::mutex gSearchLock;
// Never destroyed: a client may still connect while statics go.
auto* gFound = new std::optional<Directories>;

status_t directoriesToSearch(const Directories** out) {
    const uid_t uid = geteuid();
    if (!gFound->has_value() || (*gFound)->uid != uid) {
        Directories directories;
        if (const status_t status = findDirectories(uid, &directories); status != OK)
            return status;
        *gFound = std::move(directories);
    }
    *out = &gFound->value();
    return OK;
}

}  // namespace

status_t toSearch(std::vector<Place>* places) {
    places->clear();
    std::lock_guard<std::mutex> held(gSearchLock);
    const Directories* directories = nullptr;
    if (const status_t status = directoriesToSearch(&directories); status != OK)
        return status;
    if (directories->userRefused)
        return OK;
    std::string ignored;
    if (directories->user.has_value()) {
        Place mine;
        const status_t status = openPlace(*directories->user, directories->uid, &mine, &ignored);
        if (status == OK)
            places->push_back(std::move(mine));
        else if (status == PERMISSION_DENIED)
            return OK;
        else if (status != NAME_NOT_FOUND)
            return status;
    }
    if (directories->system.has_value()) {
        Place system;
        const status_t status = openPlace(*directories->system, 0, &system, &ignored);
        if (status == OK)
            places->push_back(std::move(system));
        else if (status != NAME_NOT_FOUND && status != PERMISSION_DENIED)
            return status;
    }
    return OK;
}

namespace {

// The value of XDG_RUNTIME_DIR that process pid started with, or empty.
std::string startingRuntimeDirectory(pid_t pid) {
    UniqueFd environ;
    const std::string path = "/proc/" + std::to_string(pid) + "/environ";
    if (takeDescriptor(open(path.c_str(), O_RDONLY | O_CLOEXEC), &environ) != OK)
        return "";
    std::string text;
    char chunk[4096];
    ssize_t n;
    // A process's environment is small; one past this is not looked at.
    while (text.size() < 256 * 1024 && (n = read(environ.get(), chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(n));
    static const std::string kVariable = "XDG_RUNTIME_DIR=";
    for (size_t at = 0; at < text.size();) {
        const size_t end = std::min(text.find('\0', at), text.size());
        if (text.compare(at, kVariable.size(), kVariable) == 0)
            return text.substr(at + kVariable.size(), end - at - kVariable.size());
        at = end + 1;
    }
    return "";
}

}  // namespace

status_t ofProcess(pid_t pid, Place* place) {
    struct stat st;
    const std::string proc = "/proc/" + std::to_string(pid);
    if (stat(proc.c_str(), &st) != 0)
        return -errno;
    const uid_t owner = st.st_uid;
    if (owner == 0 || owner == geteuid())
        return NAME_NOT_FOUND;
    const std::string runtime = startingRuntimeDirectory(pid);
    Place directory;
    std::string ignored;
    if (const status_t status = runtimeDirectory(owner, runtime.empty() ? nullptr : runtime.c_str(),
                                                 &directory, &ignored);
        status != OK) {
        return status;
    }
    return openPlace(directory, owner, place, &ignored);
}

}  // namespace android::runtime_place
