// Another local user floods a daemon with connections: the daemon's memory
// stays bounded, it never aborts, and its owner is still served. The flood
// comes from a child process running as nobody, so these tests need real
// root.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <testsupport/daemons.h>
#include <testsupport/flood.h>
#include <testsupport/proc_status.h>
#include <testsupport/process.h>
#include <testsupport/wire.h>

#include "platform_world.h"

namespace {

using testsupport::wire::request_frame;

constexpr size_t kMiB = 1024 * 1024;
// A daemon's resident size while flooded, and once the flood is gone.
constexpr size_t kPeakBoundKib = 64 * 1024;
constexpr size_t kAfterBoundKib = 16 * 1024;

struct FloodKind {
    const char* what;
    size_t connections;
    std::vector<uint8_t> bytes;  // what each connection sends, then holds
};

// The first byte of a header: a started message that never goes on.
FloodKind oneByte() {
    return {"OneByteEach", 10000, {0x42}};
}

// Connections that send nothing, more than the daemon has descriptors.
FloodKind idle() {
    return {"IdlePastTheDescriptorLimit", 24000, {}};
}

// A header announcing a 2 MiB payload, then half of it.
FloodKind halfSent() {
    std::vector<uint8_t> bytes = request_frame(0, 1, std::vector<uint8_t>(kMiB));
    testsupport::wire::set_field(bytes, testsupport::wire::kLengthAt, 2 * kMiB);
    return {"HalfSent2MiB", 1000, bytes};
}

enum class Target { Manager, Host };

struct FloodCase {
    Target target;
    FloodKind flood;
    bool addressSpaceLimited;  // the flooded daemon runs under prlimit --as=1G
};

std::string nameOf(const FloodCase& c) {
    return std::string(c.target == Target::Manager ? "Manager" : "Host") + c.flood.what +
           (c.addressSpaceLimited ? "Under1GiB" : "");
}

std::string caseName(const testing::TestParamInfo<FloodCase>& info) {
    return nameOf(info.param);
}

void PrintTo(const FloodCase& c, std::ostream* os) {
    *os << nameOf(c);
}

// The descriptors a flooded daemon may have: fewer than the largest flood
// opens, more than its own user's share of connections.
constexpr size_t kDaemonDescriptors = 16384;

struct Limits {
    bool flooded;
    bool addressSpace;
};

void startDaemon(const std::string& program, const std::vector<std::string>& arguments,
                 Limits limits) {
    std::vector<std::string> wrapper;
    if (limits.flooded)
        wrapper = {"prlimit", "--nofile=" + std::to_string(kDaemonDescriptors)};
    if (limits.flooded && limits.addressSpace)
        wrapper.push_back("--as=" + std::to_string(1024 * kMiB));
    testsupport::start_daemon(program, arguments, wrapper);
}

// The owner's listing, with the host's service and its descriptor in it:
// both daemons answered.
void expectOwnerServed(const char* when) {
    testsupport::RunResult list = testsupport::run_program("service", {"list"});
    EXPECT_EQ(list.status, 0) << when << ": " << list.err;
    EXPECT_EQ(list.out, "Found 1 services:\n0\ta: [x.IA]\n") << when;
}

class FloodFromAnotherUser : public testing::TestWithParam<FloodCase> {};

TEST_P(FloodFromAnotherUser, KeepsTheDaemonSmallAliveAndServing) {
    if (!testsupport::can_switch_to_nobody())
        GTEST_SKIP() << "flooding as another user needs real root (not a user namespace)";
    const FloodCase& c = GetParam();
#ifdef TARSEL_SANITIZED
    if (c.addressSpaceLimited)
        GTEST_SKIP() << "a sanitizer's shadow memory does not fit in 1 GiB of address space";
#endif
    startDaemon("servicemanager", {}, {c.target == Target::Manager, c.addressSpaceLimited});
    startDaemon("servicehost", {"a=x.IA"}, {c.target == Target::Host, c.addressSpaceLimited});
    const char* program = c.target == Target::Manager ? "servicemanager" : "servicehost";
    const pid_t daemon = testsupport::find_process(program);
    ASSERT_GT(daemon, 0) << program;
    const std::string address = c.target == Target::Manager
                                    ? testsupport::wire::manager_address()
                                    : testsupport::wire::process_address(daemon);

    testsupport::Flood flood(address, c.flood.connections, c.flood.bytes);
    ASSERT_TRUE(flood.wait_ready()) << flood.error();
    expectOwnerServed("during the flood");
    const testsupport::ResidentSize during = testsupport::resident_size(daemon);
    flood.stop();
    expectOwnerServed("after the flood");
    const testsupport::ResidentSize after = testsupport::resident_size(daemon);

    printf("%s: peak %zu KiB, %zu KiB during, %zu KiB after; %zu of %zu connections sent all\n",
           program, after.peak_kib, during.now_kib, after.now_kib, flood.fully_sent(),
           c.flood.connections);
#ifdef TARSEL_SANITIZED
    GTEST_SKIP() << "a sanitizer changes the memory a daemon uses: its figures are not checked";
#endif
    EXPECT_LT(after.peak_kib, kPeakBoundKib);
    EXPECT_LT(after.now_kib, kAfterBoundKib);
}

std::vector<FloodCase> floodCases() {
    std::vector<FloodCase> cases;
    for (Target target : {Target::Manager, Target::Host}) {
        for (const FloodKind& kind : {oneByte(), halfSent(), idle()}) {
            for (bool limited : {false, true})
                cases.push_back({target, kind, limited});
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, FloodFromAnotherUser, testing::ValuesIn(floodCases()), caseName);

}  // namespace
