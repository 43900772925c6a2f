// The build tree's own binaries: their run paths hold only entries relative
// to the binary. An empty entry is the current directory, where anyone's
// liblog.so would be loaded from; an absolute one ties the binary to a place.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "run_paths.h"

namespace installtree {
namespace {

TEST(BuildTree, EveryRunPathEntryIsRelativeToTheBinary) {
    const std::filesystem::path build = TARSEL_BUILD_DIR;
    std::set<std::string> checked;
    for (const auto& file : std::filesystem::recursive_directory_iterator(
             build, std::filesystem::directory_options::skip_permission_denied)) {
        if (!file.is_regular_file() || !is_linked_elf(file.path()))
            continue;
        const std::string name = file.path().lexically_relative(build).string();
        for (const std::string& entry : run_path_entries(file.path()))
            EXPECT_EQ(entry.rfind("$ORIGIN", 0), 0u) << name << ": '" << entry << "'";
        checked.insert(file.path().filename());
    }
    // The libraries linking nothing of the project's are among them.
    for (const char* binary : {"service", "servicemanager", "liblog.so", "libhardware.so",
                               "libutils.so", "libbinder.so", "power.default.so"})
        EXPECT_EQ(checked.count(binary), 1u) << binary << " not found under " << build;
}

}  // namespace
}  // namespace installtree
