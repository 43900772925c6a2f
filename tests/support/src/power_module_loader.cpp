#include <testsupport/power_module_loader.h>

#include <testsupport/process.h>

#include <stdexcept>
#include <string>

namespace testsupport {

power_module* load_power_module() {
    const hw_module_t* common = nullptr;
    char error[512] = "";
    const std::string dir = library_dir() + "/hw";
    if (hw_get_module_from(dir.c_str(), POWER_HARDWARE_MODULE_ID, &common, error, sizeof error) !=
        0) {
        throw std::runtime_error(error);
    }
    // The record starts with the header the loader checked; the entries
    // follow it.
    return reinterpret_cast<power_module*>(const_cast<hw_module_t*>(common));
}

}  // namespace testsupport
