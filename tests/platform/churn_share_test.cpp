// Connections that a user's client closed before the manager accepted them,
// as a connect churn makes by the thousand, hold none of that user's share
// of connections: the same user's other clients are served throughout. The
// user is nobody, so this needs real root.
#include <gtest/gtest.h>

#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include <testsupport/flood.h>
#include <testsupport/skip_reason.h>
#include <testsupport/transport.h>
#include <testsupport/users.h>
#include <testsupport/wire.h>

#include "platform_world.h"

namespace {

namespace wire = testsupport::wire;

constexpr int kPings = 200;
constexpr uint32_t kPing = 0x5F504E47;  // PING_TRANSACTION

// As nobody, kPings times: connect to the manager, ping it, close. Reports
// how many were answered.
[[noreturn]] void pingAsNobody(int report) {
    const uid_t nobody = testsupport::kNobody;
    if (setgroups(0, nullptr) != 0 || setresgid(nobody, nobody, nobody) != 0 ||
        setresuid(nobody, nobody, nobody) != 0) {
        _exit(1);
    }
    const std::vector<uint8_t> ping = wire::request_frame(0, kPing, {});
    int answered = 0;
    for (int i = 0; i < kPings; ++i) {
        const int fd = wire::connect_to(wire::manager_address());
        if (fd >= 0 && wire::request_status(fd, ping) == 0)
            ++answered;
        if (fd >= 0)
            close(fd);
    }
    dprintf(report, "%d\n", answered);
    _exit(0);
}

TEST(ConnectChurn, HoldsNoneOfItsUsersShare) {
    SKIP_ON_BINDER_DRIVER();
    if (!testsupport::can_switch_to_nobody())
        TARSEL_SKIP(kRealRoot, "acting as nobody, whom a user namespace does not map");
    platform_world::startManager();
    // A trusted client connected, the host: the manager's accepts then take
    // turns with the owner's work.
    platform_world::startHost({"a=x.IA"});
    ASSERT_FALSE(HasFailure());
    testsupport::ConnectChurn churn(wire::manager_address(), 2, testsupport::kNobody);

    testsupport::ReleasedChildren pinger(1, [](size_t, int report, int) { pingAsNobody(report); });
    FILE* lines = fdopen(dup(pinger.report()), "r");
    ASSERT_NE(lines, nullptr);
    int answered = -1;
    const int read = fscanf(lines, "%d", &answered);
    fclose(lines);
    pinger.release();
    churn.stop();

    ASSERT_EQ(read, 1) << "the pinging process failed";
    EXPECT_EQ(answered, kPings) << churn.connections() << " connections churned";
    printf("%d pings answered beside %zu connections churned\n", answered, churn.connections());
}

}  // namespace
