/*
 * Keeps one governor name behind a mutex; callers store or copy it whole, then test their own copy
 * by prefix without the lock.
 */
#include "governor_name.h"

#include <pthread.h>

#include <cstring>

namespace {

// Static storage starts zeroed, so a copy made before any store matches neither governor.
char governor_name[kGovernorNameSize];
// The copies are 20 bytes; no reader or writer holds this for longer.
pthread_mutex_t governor_name_lock = PTHREAD_MUTEX_INITIALIZER;

}  // namespace

void store_governor_name(const char (&name)[kGovernorNameSize]) {
    pthread_mutex_lock(&governor_name_lock);
    memcpy(governor_name, name, sizeof governor_name);
    pthread_mutex_unlock(&governor_name_lock);
}

void copy_governor_name(char (&name)[kGovernorNameSize]) {
    pthread_mutex_lock(&governor_name_lock);
    memcpy(name, governor_name, sizeof governor_name);
    pthread_mutex_unlock(&governor_name_lock);
}

bool is_ondemand(const char* name) {
    // Only 8 bytes count: "ondemandx" matches too, while "ondeman" fails at its terminator.
    return strncmp(name, "ondemand", 8) == 0;
}

bool is_interactive(const char* name) {
    return strncmp(name, "interactive", 11) == 0;
}
