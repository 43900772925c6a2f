#pragma once

#include <log/log.h>

#define POWER_LOG_TAG "Tarsel PowerHAL"

#define POWER_LOGE(...) __android_log_print(ANDROID_LOG_ERROR, POWER_LOG_TAG, __VA_ARGS__)
#define POWER_LOGD(...) __android_log_print(ANDROID_LOG_DEBUG, POWER_LOG_TAG, __VA_ARGS__)
