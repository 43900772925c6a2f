/*
 * Lays out a tree of the installed files in a scratch directory, either by unpacking a package or
 * by installing a build and moving the result. The constructor reads g_source to choose between
 * them and sets prefix_, which the other methods work from. The destructor deletes the whole
 * scratch directory, so paths into the tree last only as long as the object.
 */
#include "installed_tree.h"

#include <testsupport/isolation.h>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace installtree {

// Has to be filled in before an InstalledTree is constructed.
Source g_source;

namespace {

// Throws with the command's standard error, so a failed step stops the constructor before later
// steps use its result.
void must(const std::string& step, const std::vector<std::string>& command) {
    testsupport::RunResult result = testsupport::run_command(command);
    if (result.status != 0)
        throw std::runtime_error(step + " failed: " + result.err);
}

}  // namespace

InstalledTree::InstalledTree() {
    std::string pattern = testsupport::temp_dir() + "/tarsel-install-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs the string's own writable buffer.
    if (mkdtemp(&pattern[0]) == nullptr)
        throw std::runtime_error("cannot make a temporary directory in " + testsupport::temp_dir());
    // Canonical, so that paths the programs print compare equal.
    scratch_ = std::filesystem::canonical(pattern).string();
    // The package wins when both sources are set.
    if (!g_source.deb.empty()) {
        must("dpkg -x", {"dpkg", "-x", g_source.deb, scratch_ + "/root"});
        prefix_ = scratch_ + "/root/usr";
    } else if (!g_source.build_dir.empty()) {
        // Installed for /usr under a DESTDIR, then moved somewhere else: the
        // tree must depend on neither.
        must("cmake --install", {"env", "DESTDIR=" + scratch_ + "/stage", TARSEL_CMAKE, "--install",
                                 g_source.build_dir, "--prefix", "/usr"});
        prefix_ = scratch_ + "/moved/tarsel";
        // Only the parent is made: rename creates the last component itself. Both ends lie in
        // scratch_.
        std::filesystem::create_directories(scratch_ + "/moved");
        std::filesystem::rename(scratch_ + "/stage/usr", prefix_);
    } else {
        throw std::runtime_error(
            "no tree given: --installed-from=BUILD_DIR or TARSEL_INSTALL_TEST_DEB");
    }
}

InstalledTree::~InstalledTree() {
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
}

testsupport::RunResult InstalledTree::run(const std::string& relative,
                                          const std::vector<std::string>& args) const {
    // An empty environment keeps the caller's variables, such as LD_LIBRARY_PATH, from helping a
    // program find its libraries.
    std::vector<std::string> command = {"env", "-i"};
    for (const std::string& word : testsupport::target_command(path(relative), args))
        command.push_back(word);
    return testsupport::run_command(command);
}

std::vector<std::string> InstalledTree::files_under(const std::string& relative) const {
    std::vector<std::string> files;
    const std::filesystem::path top = path(relative);
    // The iterator would throw on a missing directory; callers get an empty list instead.
    if (!std::filesystem::exists(top))
        return files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top)) {
        if (!entry.is_directory())
            files.push_back(std::filesystem::relative(entry.path(), prefix_).string());
    }
    // Directory iteration has no fixed order.
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace installtree
