#include "RuntimePlace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace android::runtime_place {

namespace {

// The system place, root's.
constexpr const char* kSystemPlace = "/run/tarsel";

// The directory own() uses; empty when this user has no runtime directory.
std::string ownPath() {
    const uid_t uid = geteuid();
    if (uid == 0)
        return kSystemPlace;
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return std::string(runtime) + "/tarsel";
    const std::string perUser = "/run/user/" + std::to_string(uid);
    struct stat st;
    if (stat(perUser.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return perUser + "/tarsel";
    return "";
}

// Empty when dir is a real directory of owner's that no one else can write;
// otherwise what is wrong with it.
std::string unsafeBecause(const std::string& dir, uid_t owner) {
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0)
        return strerror(errno);
    if (S_ISLNK(st.st_mode))
        return "a symbolic link";
    if (!S_ISDIR(st.st_mode))
        return "not a directory";
    if (st.st_uid != owner)
        return "owned by another user";
    if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return "writable by others";
    return "";
}

}  // namespace

bool own(std::string* dir, std::string* problem) {
    *dir = ownPath();
    if (dir->empty()) {
        *problem = "no runtime directory: set XDG_RUNTIME_DIR or create /run/user/" +
                   std::to_string(geteuid());
        return false;
    }
    // Root's place is searched by every user's clients; a user's own by
    // that user's alone.
    const mode_t mode = geteuid() == 0 ? 0755 : 0700;
    if (mkdir(dir->c_str(), mode) == 0) {
        // The mode asked for, whatever the umask.
        chmod(dir->c_str(), mode);
    } else if (errno != EEXIST) {
        *problem = "cannot create " + *dir + ": " + strerror(errno);
        return false;
    }
    const std::string why = unsafeBecause(*dir, geteuid());
    if (!why.empty()) {
        *problem = "refusing " + *dir + ": " + why;
        return false;
    }
    return true;
}

std::vector<std::string> toSearch() {
    std::vector<std::string> places;
    if (geteuid() != 0) {
        const std::string dir = ownPath();
        if (!dir.empty() && unsafeBecause(dir, geteuid()).empty())
            places.push_back(dir);
    }
    if (unsafeBecause(kSystemPlace, 0).empty())
        places.emplace_back(kSystemPlace);
    return places;
}

}  // namespace android::runtime_place
