/*
 * Turns what the power module writes to standard error, from a powerctl child or in-process, into
 * lines that tests compare with expected ones.
 */
#include "power_harness.h"

#include <testsupport/power_module_loader.h>
#include <testsupport/process.h>

#include <sstream>

namespace simsys {

namespace {

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::stringstream stream(text);
    std::string line;
    // A final newline adds no empty entry: "a\n\nb\n" gives "a", "", "b", and empty text gives
    // none.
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

// module_ is declared before log_, so loading finishes before capture starts and take_log() never
// returns what loading printed.
LoadedModule::LoadedModule() : module_(testsupport::load_power_module()) {}

std::vector<std::string> LoadedModule::take_log() {
    return split_lines(log_.take());
}

}  // namespace simsys
