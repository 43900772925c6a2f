#pragma once

#include <gtest/gtest.h>
#include <testsupport/skip_reason.h>

#include <cstdlib>

namespace testsupport {

// True when the platform runs on the kernel's binder driver: the device is
// named in TARSEL_BINDER_DEVICE, as each driver run of the tests does.
inline bool on_binder_driver() {
    return std::getenv("TARSEL_BINDER_DEVICE") != nullptr;
}

}  // namespace testsupport

// For a test of what only the socket stand-in has: its sockets, its wire,
// its runtime places and per-user shares.
#define SKIP_ON_BINDER_DRIVER()                                                                 \
    do {                                                                                        \
        if (testsupport::on_binder_driver())                                                    \
            TARSEL_SKIP(kSocketStandIn, "the socket stand-in's own: not on the binder driver"); \
    } while (false)
