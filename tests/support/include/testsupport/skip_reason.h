#pragma once

#include <gtest/gtest.h>

#include <string>

// Why a test skips. A skip's message is one of these reasons, on a line of
// its own, then perhaps a line of detail: the test run ends with one line
// per reason, counting the tests it skipped (scripts/skipped-tests.sh), so
// each reason says what the reader can do.
namespace testsupport::skip_reason {

// Acting as another local user: a user namespace made for an ordinary user
// maps no one but root.
constexpr char kRealRoot[] = "need real root (run as root, or see README)";
// Other users must run the build's programs: every directory above it must
// let them through.
constexpr char kReachableBuild[] =
    "need a build other users can reach (a checkout outside a private home, see README)";
// What a sanitizer changes: the figures or the libraries of a plain build.
constexpr char kUnsanitized[] = "check a plain build (the host and armhf suites run them)";
// The layout of a 32-bit target.
constexpr char k32BitTarget[] = "check a 32-bit target (the armhf suite runs them)";
// The manager's binding by process descriptor from the socket itself.
constexpr char kPeerPidfdKernel[] = "need a kernel with SO_PEERPIDFD (Linux 6.5 or later)";
// What only the socket stand-in does, or does otherwise than the driver.
constexpr char kSocketStandIn[] = "check the socket stand-in (the host suite runs them)";
// What only the kernel's Binder driver does, or shows.
constexpr char kBinderDriver[] = "need the kernel's Binder driver (make test-driver runs them)";
// The manual pages, rendered only where scdoc is installed.
constexpr char kManualPages[] = "need the manual pages (install scdoc, see README)";

// The message of a skip for reason, with a line of detail.
inline std::string because(const char* reason, const std::string& detail) {
    return std::string(reason) + "\n" + detail;
}

}  // namespace testsupport::skip_reason

// Skips the test for one of the reasons above, with a line of detail:
// TARSEL_SKIP(kRealRoot, "uid 65534 is not mapped here").
#define TARSEL_SKIP(reason, detail) \
    GTEST_SKIP() << ::testsupport::skip_reason::because(::testsupport::skip_reason::reason, detail)
