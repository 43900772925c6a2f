#pragma once

#include <sys/types.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include <binder/ConnectionLimits.h>
#include <utils/Errors.h>

namespace android {

struct ManagerArguments {
    bool background = false;
    // Who may register besides root and the manager's own user.
    std::set<uid_t> allowedUids;
    // Listed first but never found.
    std::vector<std::string> staleNames;
    std::chrono::milliseconds requestDeadline = ConnectionLimits().requestDeadline;
};

// Parses the command line; on a mistake, returns BAD_VALUE with one line
// (without the program name) in problem.
android::status_t parseManagerArguments(int argc, char** argv, ManagerArguments* out,
                                        std::string* problem);

}  // namespace android
