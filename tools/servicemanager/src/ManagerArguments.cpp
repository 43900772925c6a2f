/*
 * Reads the service manager's options in one pass over argv, leaving defaults where nothing is
 * given and stopping at the first mistake with the offending word and the usage in problem.
 */
#include "ManagerArguments.h"

#include <startup/StrictInteger.h>

#include <cstring>

namespace android {

namespace {

constexpr const char* kWant =
    " (want [--daemon] [--allow-uid UID]... [--stale NAME]... [--request-deadline MS])";

// Any user id but the one that stands for none.
constexpr long long kHighestUid = static_cast<uid_t>(-1) - 1LL;
// A request deadline from a millisecond to a day.
constexpr long long kDay = 24LL * 60 * 60 * 1000;

}  // namespace

android::status_t parseManagerArguments(int argc, char** argv, ManagerArguments* out,
                                        std::string* problem) {
    for (int i = 1; i < argc; ++i) {
        // An option given last has no value and falls through to the final branch: a lone --stale
        // is answered with "bad argument '--stale'".
        const bool valued = i + 1 < argc;
        if (strcmp(argv[i], "--daemon") == 0) {
            out->background = true;
        } else if (strcmp(argv[i], "--allow-uid") == 0 && valued) {
            // The upper bound keeps the later cast from changing the number and shuts out
            // (uid_t)-1: with 32 bits, 4294967294 passes and 4294967295 does not.
            const auto uid = parseStrictInteger(argv[++i], 0, kHighestUid);
            if (!uid) {
                *problem = std::string("bad user id '") + argv[i] + "'" + kWant;
                return android::BAD_VALUE;
            }
            out->allowedUids.insert(static_cast<uid_t>(*uid));
        } else if (strcmp(argv[i], "--stale") == 0 && valued) {
            out->staleNames.emplace_back(argv[++i]);
        } else if (strcmp(argv[i], "--request-deadline") == 0 && valued) {
            const auto milliseconds = parseStrictInteger(argv[++i], 1, kDay);
            if (!milliseconds) {
                *problem = std::string("bad request deadline '") + argv[i] + "'" + kWant;
                return android::BAD_VALUE;
            }
            // Given twice, the last deadline wins, while user ids and stale names add up.
            out->requestDeadline = std::chrono::milliseconds(*milliseconds);
        } else {
            *problem = std::string("bad argument '") + argv[i] + "'" + kWant;
            return android::BAD_VALUE;
        }
    }
    return android::OK;
}

}  // namespace android
