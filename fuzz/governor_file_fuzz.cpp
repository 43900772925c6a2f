// Whatever the governor file holds, read_governor keeps a whole name of at
// most 19 bytes without line ends, and tune_governor writes the tunables of
// the governor that name stands for, and no others.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <testsupport/isolation.h>
#include <testsupport/stderr_capture.h>

#include "governor.h"
#include "governor_name.h"
#include "sim_sys.h"

namespace {

const char* const kInteractive = "cpufreq/interactive/timer_rate";
const char* const kOndemand = "cpufreq/ondemand/up_threshold";

simsys::SimSys* g_sys = nullptr;
// The module's log, kept from the fuzzer's own reports.
testsupport::StderrCapture* g_log = nullptr;

// The name the module must have made of the file's bytes.
std::string expected_name(const uint8_t* data, size_t size) {
    std::string name(reinterpret_cast<const char*>(data), size < 19 ? size : 19);
    name = name.substr(0, strnlen(name.c_str(), name.size()));
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    return name;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    testsupport::enter_private_namespace(*argc, *argv);
    g_sys = new simsys::SimSys();
    g_log = new testsupport::StderrCapture();
    g_log->pause();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_sys->file(simsys::kGovernor, std::string(reinterpret_cast<const char*>(data), size));
    g_sys->file(kInteractive, "");
    g_sys->file(kOndemand, "");
    g_log->resume();
    const int status = read_governor();
    tune_governor();
    g_log->take();
    g_log->pause();
    if (status != 0)
        abort();

    char name[kGovernorNameSize];
    copy_governor_name(name);
    if (name[kGovernorNameSize - 1] != '\0' || expected_name(data, size) != name)
        abort();
    const bool interactive = strncmp(name, "interactive", 11) == 0;
    const bool ondemand = strncmp(name, "ondemand", 8) == 0;
    if (simsys::SimSys::describe(kInteractive) != (interactive ? "30000" : ""))
        abort();
    if (simsys::SimSys::describe(kOndemand) != (ondemand ? "95" : ""))
        abort();
    return 0;
}
