/*
 * Runs the power module for the tests in one of two ways and returns its log as separate lines. A
 * run through powerctl happens in a child process, whose standard error is split once it has
 * ended. A LoadedModule instead loads the module into the test process and points standard error
 * at a memory file until it is destroyed. The line builders give expected messages the same
 * priority letter and tag that the log puts before them.
 */
#include "power_harness.h"

#include <sys/mman.h>
#include <unistd.h>

#include <testsupport/process.h>
#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace simsys {

namespace {

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

}  // namespace

std::string error_line(const std::string& message) {
    return "E/Tarsel PowerHAL: " + message;
}
std::string debug_line(const std::string& message) {
    return "D/Tarsel PowerHAL: " + message;
}

PowerctlRun run_powerctl(const std::vector<std::string>& words) {
    testsupport::RunResult result = testsupport::run_program("powerctl", words);
    return {result.status, result.out, split_lines(result.err)};
}

LoadedModule::LoadedModule() {
    const hw_module_t* common = nullptr;
    char error[512];
    const std::string dir = testsupport::library_dir() + "/hw";
    if (hw_get_module_from(dir.c_str(), POWER_HARDWARE_MODULE_ID, &common, error, sizeof error) !=
        0) {
        throw std::runtime_error(error);
    }
    module_ = reinterpret_cast<power_module*>(const_cast<hw_module_t*>(common));
    capture_ = memfd_create("power-log", MFD_CLOEXEC);
    // The copy has to be made before dup2 replaces standard error, or the destructor would have
    // nothing to restore.
    saved_stderr_ = dup(STDERR_FILENO);
    if (capture_ < 0 || saved_stderr_ < 0 || dup2(capture_, STDERR_FILENO) < 0) {
        throw std::runtime_error(std::string("capturing standard error: ") + strerror(errno));
    }
}

LoadedModule::~LoadedModule() {
    dup2(saved_stderr_, STDERR_FILENO);
    close(saved_stderr_);
    close(capture_);
}

// Returns the lines logged since the last call and empties the file.
std::vector<std::string> LoadedModule::take_log() {
    std::string text;
    char buffer[4096];
    ssize_t count;
    off_t offset = 0;
    while ((count = pread(capture_, buffer, sizeof buffer, offset)) > 0) {
        text.append(buffer, static_cast<size_t>(count));
        offset += count;
    }
    // Standard error shares this descriptor's file offset, so truncating is not enough: without
    // the seek, the next message would land at the old offset, after a gap of zero bytes.
    if (ftruncate(capture_, 0) != 0 || lseek(capture_, 0, SEEK_SET) != 0) {
        throw std::runtime_error(std::string("clearing the captured log: ") + strerror(errno));
    }
    return split_lines(text);
}

}  // namespace simsys
