/*
 * Walks the binder library's source tree and fails for each include that reaches a higher layer
 * than the including file's own. A file's layer comes from the first folder of its path; an
 * include's comes from its folder when quoted, or from the public header table when it is under
 * binder/.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>

namespace {

namespace fs = std::filesystem;

// The library's layers, lowest first: each may include only its own and
// the ones below it.
const std::map<std::string, int> kLayerOf = {
    {"wire", 0}, {"transport", 1}, {"objects", 2}, {"server", 3}, {"manager", 4},
};

// The public headers, by the layer they belong to.
const std::map<std::string, int> kPublicLayerOf = {
    {"Parcel.h", 0}, {"ConnectionLimits.h", 0}, {"CallingPeer.h", 1},     {"IBinder.h", 2},
    {"Binder.h", 2}, {"BinderServer.h", 3},     {"IServiceManager.h", 4},
};

// The layer of an included file, or -1 when it is none of the library's.
int layerOfInclude(const std::string& quoted, const std::string& angled) {
    // Only one of the two is non-empty. "wire/x.h" gives 0; a name without a slash is looked up
    // whole.
    if (!quoted.empty()) {
        const auto found = kLayerOf.find(quoted.substr(0, quoted.find('/')));
        return found != kLayerOf.end() ? found->second : -1;
    }
    const std::string prefix = "binder/";
    if (angled.compare(0, prefix.size(), prefix) != 0)
        return -1;
    // A new public header needs a row in the table, or it counts as -1 and passes everywhere.
    const auto found = kPublicLayerOf.find(angled.substr(prefix.size()));
    return found != kPublicLayerOf.end() ? found->second : -1;
}

TEST(Layering, NoSourceIncludesALayerAboveItsOwn) {
    const fs::path sources = TARSEL_BINDER_SOURCES;
    const std::regex include(R"re(^#include (?:"([^"]+)"|<([^>]+)>))re");
    size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(sources)) {
        if (!entry.is_regular_file())
            continue;
        const std::string relative = fs::relative(entry.path(), sources).string();
        const auto layer = kLayerOf.find(relative.substr(0, relative.find('/')));
        // Ends the test here, because layer is dereferenced below.
        ASSERT_NE(layer, kLayerOf.end()) << relative << " lies in no layer's folder";
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch match;
            if (!std::regex_search(line, match, include))
                continue;
            const int included = layerOfInclude(match[1], match[2]);
            // A transport file, layer 1, may include wire, 0, but not objects, 2.
            EXPECT_LE(included, layer->second) << relative << " includes " << line;
        }
    }
    // Without this, an empty folder would pass.
    EXPECT_GT(files, 0u) << "no sources under " << sources;
}

}  // namespace
