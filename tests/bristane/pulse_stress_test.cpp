// Many threads of hints, built with ThreadSanitizer around the module's own
// sources. Pulse writes keep failing (the pulse file sits on a one-page
// filesystem) and recovering, while init, interactive and other threads'
// own files come and go: no race, no byte in a wrong file, no descriptor
// leaked. And the governor keeps changing under init, interactive and
// hints: no log line and no tunable write belongs to half a name.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <testsupport/stderr_capture.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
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

// A 19-byte name, of a governor without a boost-pulse file.
constexpr const char kLongName[] = "conservative_tuned1";
// The governor flips between names of three lengths, each file replaced
// whole by a rename, so that every read finds one whole name.
const char* const kFlipNames[] = {"ondemand\n", "interactive\n", kLongName};
constexpr int kFlipHintsPerThread = 3000;

// Each tunable and the values that the tuning sets write to it.
const std::map<std::string, std::vector<std::string>> kTunableValues = {
    {"cpufreq/interactive/timer_rate", {"30000", "150000"}},
    {"cpufreq/interactive/min_sample_time", {"90000"}},
    {"cpufreq/interactive/above_hispeed_delay", {"30000"}},
    {"cpufreq/ondemand/up_threshold", {"95"}},
    {"cpufreq/ondemand/io_is_busy", {"1"}},
    {"cpufreq/ondemand/sampling_down_factor", {"4"}},
};

// Puts a FIFO in each tunable's place and keeps every byte written to it.
// Each of the module's writes is one short write(), which a pipe keeps
// whole, so the bytes are the values written, one after another.
class TunableRecorder {
public:
    explicit TunableRecorder(SimSys& sim) {
        for (const auto& [file, values] : kTunableValues) {
            sim.remove(file);
            const std::string path = SimSys::path(file);
            check(mkfifo(path.c_str(), 0644), "mkfifo");
            // Read and write: the module's opens never wait for a reader,
            // and the pipe outlives each writer.
            fifos_.push_back({file, open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC), ""});
        }
        reader_ = std::thread([this] { read_until_stopped(); });
    }
    ~TunableRecorder() { close(stop_); }
    TunableRecorder(const TunableRecorder&) = delete;
    TunableRecorder& operator=(const TunableRecorder&) = delete;
    // Stops recording (every writer must be done) and returns each file's
    // bytes.
    std::map<std::string, std::string> finish() {
        const uint64_t one = 1;
        EXPECT_EQ(write(stop_, &one, sizeof one), static_cast<ssize_t>(sizeof one));
        reader_.join();
        std::map<std::string, std::string> written;
        for (Fifo& fifo : fifos_) {
            drain(fifo);
            close(fifo.fd);
            written[fifo.file] = fifo.bytes;
        }
        return written;
    }

private:
    struct Fifo {
        std::string file;
        int fd;
        std::string bytes;
    };
    static void drain(Fifo& fifo) {
        char buffer[4096];
        for (ssize_t n; (n = read(fifo.fd, buffer, sizeof buffer)) > 0;)
            fifo.bytes.append(buffer, static_cast<size_t>(n));
    }
    void read_until_stopped() {
        std::vector<pollfd> ready = {{stop_, POLLIN, 0}};
        for (const Fifo& fifo : fifos_)
            ready.push_back({fifo.fd, POLLIN, 0});
        // finish() drains whatever is left after the stop.
        while (ready[0].revents == 0) {
            if (poll(ready.data(), ready.size(), -1) <= 0)
                continue;
            for (Fifo& fifo : fifos_)
                drain(fifo);
        }
    }

    std::vector<Fifo> fifos_;
    int stop_ = eventfd(0, EFD_CLOEXEC);
    std::thread reader_;
};

// True when bytes are values written one after another. The values of one
// file differ in their first byte, so the first byte picks the value.
bool whole_values(const std::string& bytes, const std::vector<std::string>& values) {
    for (size_t at = 0; at < bytes.size();) {
        const std::string* match = nullptr;
        for (const std::string& value : values) {
            if (bytes.compare(at, value.size(), value) == 0)
                match = &value;
        }
        if (match == nullptr)
            return false;
        at += match->size();
    }
    return true;
}

void flip_governor(const std::atomic<bool>& done) {
    const std::string next = SimSys::path("cpu0/cpufreq/next_governor");
    const std::string governor = SimSys::path(kGovernor);
    for (size_t flip = 0; !done.load(); ++flip) {
        const char* name = kFlipNames[flip % 3];
        int fd = open(next.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, name, strlen(name)), static_cast<ssize_t>(strlen(name)));
        close(fd);
        check(rename(next.c_str(), governor.c_str()), "rename the governor file");
    }
}

void flip_hint_loop(int thread) {
    for (int i = 0; i < kFlipHintsPerThread; ++i) {
        module_power_hint(&HMI.base, (i & 1) ? POWER_HINT_CPU_BOOST : POWER_HINT_INTERACTION,
                          nullptr);
        if (i % 3 == 0)
            module_init(&HMI.base);
        else if (i % 3 == 1)
            module_set_interactive(&HMI.base, (i + thread) & 1);
    }
}

// Every hint reopens (both pulse files fail every write), so every hint
// reads the governor again and logs the name it read, while init and
// interactive calls read and use the name without the module's lock.
TEST(PulseStress, GovernorFlipsNeverShowHalfAName) {
    SimSys sim;
    sim.governor("interactive\n")
        .full("cpufreq/interactive/boostpulse")
        .full("cpufreq/ondemand/boostpulse");
    TunableRecorder tunables(sim);
    testsupport::StderrCapture log;
    // Tuned once before the flips start, so that whatever the interleaving
    // the recorder sees at least the interactive set.
    module_init(&HMI.base);

    std::atomic<bool> done{false};
    std::thread flipper(flip_governor, std::cref(done));
    std::vector<std::thread> hints;
    for (int t = 0; t < kHintThreads; ++t)
        hints.emplace_back(flip_hint_loop, t);
    for (std::thread& thread : hints)
        thread.join();
    done = true;
    flipper.join();
    const std::map<std::string, std::string> written = tunables.finish();
    const std::string text = log.take();

    const std::set<std::string> whole_lines = {
        "E/Tarsel PowerHAL: Error writing to boostpulse: No space left on device",
        "D/Tarsel PowerHAL: Opened ondemand boostpulse interface",
        "D/Tarsel PowerHAL: Opened interactive boostpulse interface",
        std::string("E/Tarsel PowerHAL: Error opening ") + kLongName +
            " boostpulse interface: No such device",
    };
    std::map<std::string, size_t> others;
    std::stringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (whole_lines.count(line) == 0)
            ++others[line];
    }
    EXPECT_EQ(others, (std::map<std::string, size_t>{})) << "lines naming no whole governor";
    for (const auto& [file, values] : kTunableValues)
        EXPECT_TRUE(whole_values(written.at(file), values)) << file << ": " << written.at(file);
    EXPECT_NE(written.at("cpufreq/interactive/min_sample_time"), "");
}

}  // namespace
}  // namespace simsys
