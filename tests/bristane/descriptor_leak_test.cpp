// A long life of hints: a million of them, with every hundred-and-first
// pulse write failing (a file-size limit of 100 bytes on one-byte pulses, so
// each reopen starts from the top), leave the process's descriptors where
// they started, the open pulse file aside.
#include <gtest/gtest.h>
#include <hardware/power.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <thread>

#include <testsupport/process.h>

#include "sim_sys.h"

namespace simsys {
namespace {

constexpr int kHints = 1000000;
constexpr rlim_t kPulseFileLimit = 100;

// Counts the module's write-failure lines on standard error. A pipe, since
// the file-size limit does not apply to one.
class FailureCounter {
public:
    FailureCounter() {
        EXPECT_EQ(pipe(mPipe), 0);
        mSavedStderr = dup(2);
        dup2(mPipe[1], 2);
        close(mPipe[1]);
        mReader = std::thread([this] {
            std::string pending;
            char buffer[65536];
            for (ssize_t n; (n = read(mPipe[0], buffer, sizeof buffer)) > 0;) {
                pending.append(buffer, static_cast<size_t>(n));
                for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                    mFailures += pending.compare(0, end, kFailure) == 0;
                    pending.erase(0, end + 1);
                }
            }
        });
    }
    // Restores standard error and returns the count.
    size_t finish() {
        dup2(mSavedStderr, 2);
        close(mSavedStderr);
        mReader.join();
        close(mPipe[0]);
        return mFailures;
    }

private:
    static constexpr const char* kFailure =
        "E/Tarsel PowerHAL: Error writing to boostpulse: File too large";
    int mPipe[2] = {-1, -1};
    int mSavedStderr = -1;
    size_t mFailures = 0;
    std::thread mReader;
};

TEST(DescriptorLeak, MillionHintsWithFailingWritesLeaveDescriptorsAsTheyWere) {
    SimSys sys;
    sys.governor("interactive\n");
    const hw_module_t* common = nullptr;
    char error[256] = "";
    ASSERT_EQ(hw_get_module_from((testsupport::library_dir() + "/hw").c_str(), "power", &common,
                                 error, sizeof error),
              0)
        << error;
    auto* module = reinterpret_cast<power_module*>(const_cast<hw_module_t*>(common));

    FailureCounter counter;
    const int before = open_descriptors();
    // Writes past the limit fail with EFBIG instead of raising SIGXFSZ.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{kPulseFileLimit, kPulseFileLimit};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    for (int i = 0; i < kHints; ++i)
        module->powerHint(module, POWER_HINT_INTERACTION, nullptr);
    const int after = open_descriptors();
    const size_t failures = counter.finish();

    EXPECT_EQ(failures, static_cast<size_t>(kHints / (kPulseFileLimit + 1)));
    // Only the pulse file, which stays open for the next hint.
    EXPECT_EQ(after, before + 1);
}

}  // namespace
}  // namespace simsys
