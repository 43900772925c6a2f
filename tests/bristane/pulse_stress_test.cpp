// Many threads of hints, built with ThreadSanitizer around the module's own
// sources: pulse writes keep failing (the pulse file sits on a one-page
// filesystem) and recovering, while init, interactive and other threads'
// own files come and go. No race, no byte in a wrong file, no descriptor
// leaked.

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <testsupport/stderr_capture.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include "power_module.h"
#include "sim_sys.h"

namespace simsys {
namespace {

constexpr int kHintThreads = 8;
constexpr int kHintsPerThread = 20000;
constexpr int kOwnFileThreads = 2;
constexpr int kOwnFiles = 4;

void check(int result, const char* step) {
    ASSERT_EQ(result, 0) << step << ": " << strerror(errno);
}

// Puts the interactive pulse file on a filesystem of one page, so that a
// write fails whenever the file is full and a reopen starts from the top.
void put_pulse_file_on_tiny_fs() {
    const std::string fs = SimSys::path("tiny");
    check(mkdir(fs.c_str(), 0755), "mkdir");
    check(mount("tmpfs", fs.c_str(), "tmpfs", 0, "size=4k"), "mount tiny tmpfs");
    const std::string file = fs + "/boostpulse";
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    close(fd);
    check(mount(file.c_str(), SimSys::path("cpufreq/interactive/boostpulse").c_str(), nullptr,
                MS_BIND, nullptr),
          "bind the pulse file");
}

void hint_loop(int thread) {
    for (int i = 0; i < kHintsPerThread; ++i) {
        const int32_t hint = (i & 1) ? POWER_HINT_CPU_BOOST : POWER_HINT_INTERACTION;
        module_power_hint(&HMI.base, hint,
                          reinterpret_cast<void*>(static_cast<intptr_t>(INT32_MIN)));
        if (i % 997 == thread) {
            if (thread % 2 == 0) {
                module_init(&HMI.base);
            } else {
                module_set_interactive(&HMI.base, i & 2);
            }
        }
    }
}

// Opens and closes files of its own, so that descriptor numbers the module
// frees are taken at once by someone else.
void own_file_loop(const std::atomic<bool>& done) {
    while (!done.load()) {
        for (int f = 0; f < kOwnFiles; ++f) {
            const std::string path = SimSys::path("own/" + std::to_string(f));
            int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0)
                close(fd);
        }
    }
}

TEST(PulseStress, ManyThreadsNeverWriteAWrongFile) {
    SimSys sim;
    sim.governor("interactive\n");
    put_pulse_file_on_tiny_fs();
    check(mkdir(SimSys::path("own").c_str(), 0755), "mkdir own");
    for (int f = 0; f < kOwnFiles; ++f)
        sim.file("own/" + std::to_string(f), "");

    // The module's log, to see the failures.
    testsupport::StderrCapture log;
    const int descriptors_before = open_descriptors();

    std::atomic<bool> done{false};
    std::vector<std::thread> own;
    for (int t = 0; t < kOwnFileThreads; ++t)
        own.emplace_back(own_file_loop, std::cref(done));
    std::vector<std::thread> hints;
    for (int t = 0; t < kHintThreads; ++t)
        hints.emplace_back(hint_loop, t);
    for (std::thread& thread : hints)
        thread.join();
    done = true;
    for (std::thread& thread : own)
        thread.join();

    const std::string text = log.take();

    EXPECT_EQ(text.find("ThreadSanitizer"), std::string::npos) << text;
    EXPECT_NE(text.find("Error writing to boostpulse: No space left on device"), std::string::npos)
        << "the pulse writes never failed";
    for (int f = 0; f < kOwnFiles; ++f)
        EXPECT_EQ(SimSys::describe("own/" + std::to_string(f)), "");
    EXPECT_EQ(SimSys::describe("cpufreq/ondemand/boostpulse"), "");
    EXPECT_EQ(SimSys::describe(kGovernor), "interactive\n");
    // The pulse file itself may still be open, and only it.
    EXPECT_EQ(open_descriptors(), descriptors_before + (HMI.pulse_fd >= 0 ? 1 : 0));
}

}  // namespace
}  // namespace simsys
