#pragma once

// Marks the names a platform shared library exports; everything else is hidden.
#define ANDROID_API __attribute__((visibility("default")))
