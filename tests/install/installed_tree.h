#pragma once

// An installed tree of the project in a temporary directory of its own, and
// its programs run from there with an empty environment.

#include <testsupport/process.h>

#include <string>
#include <vector>

namespace installtree {

// Where the tree comes from: a build directory installed with
// `cmake --install` (then moved), or a Debian package unpacked with dpkg.
struct Source {
    std::string build_dir;
    std::string deb;
};

// Set by main from the command line.
extern Source g_source;

class InstalledTree {
public:
    // Throws std::runtime_error naming the step that failed.
    InstalledTree();
    ~InstalledTree();
    InstalledTree(const InstalledTree&) = delete;
    InstalledTree& operator=(const InstalledTree&) = delete;

    // The installation prefix the programs run from (the tree's usr/).
    const std::string& prefix() const { return prefix_; }
    std::string path(const std::string& relative) const { return prefix_ + "/" + relative; }

    // Runs the program at `relative` with no environment variable set.
    testsupport::RunResult run(const std::string& relative,
                               const std::vector<std::string>& args) const;

    // Every regular file under `relative`, as paths relative to the prefix.
    std::vector<std::string> files_under(const std::string& relative) const;

private:
    std::string scratch_;
    std::string prefix_;
};

}  // namespace installtree
