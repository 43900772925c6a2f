/*
 * Wraps the Android log call in macros that hold the standard-number lock around it and expand to
 * a single statement.
 */
#pragma once

#include <log/log.h>

#include "open_file.h"

#define POWER_LOG_TAG "Tarsel PowerHAL"

// Each line is written with the standard numbers held (open_file.h).
#define POWER_LOG(priority, ...)                                   \
    do {                                                           \
        lock_standard_numbers();                                   \
        __android_log_print(priority, POWER_LOG_TAG, __VA_ARGS__); \
        unlock_standard_numbers();                                 \
    } while (0)
// The arguments are evaluated with the lock held, so none of them may call open_file or log.
#define POWER_LOGE(...) POWER_LOG(ANDROID_LOG_ERROR, __VA_ARGS__)
#define POWER_LOGD(...) POWER_LOG(ANDROID_LOG_DEBUG, __VA_ARGS__)
