#pragma once

// Two ways to drive the real power module in a simulated /sys: powerctl in
// a child process, or the module loaded into the test through the loader.

#include <hardware/power.h>
#include <testsupport/stderr_capture.h>

#include <cstdint>
#include <string>
#include <vector>

namespace simsys {

// A log line as the module writes it.
std::string error_line(const std::string& message);
std::string debug_line(const std::string& message);

struct PowerctlRun {
    int status = -1;
    std::string out;
    std::vector<std::string> log;
};

// Runs build/host/bin/powerctl with the given words.
PowerctlRun run_powerctl(const std::vector<std::string>& words);

// The module, loaded from lib/tarsel/hw, with this process's standard error
// captured while it lives.
class LoadedModule {
public:
    LoadedModule();

    void init() { module_->init(module_); }
    void interactive(int32_t on) { module_->setInteractive(module_, on); }
    void hint(int32_t hint, intptr_t data = 0) {
        module_->powerHint(module_, hint, reinterpret_cast<void*>(data));
    }
    // The lines logged since the last call.
    std::vector<std::string> take_log();

private:
    power_module* module_;
    testsupport::StderrCapture log_;
};

}  // namespace simsys
