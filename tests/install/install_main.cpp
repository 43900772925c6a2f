// Runs the installed-tree tests in a private namespace. The tree is the
// package named by TARSEL_INSTALL_TEST_DEB when that is set (the package
// target runs the suite so), else an install of --installed-from=BUILD_DIR.

#include <gtest/gtest.h>

#include <testsupport/isolation.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "installed_tree.h"

int main(int argc, char** argv) {
    testsupport::enter_private_namespace(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    constexpr const char kInstalledFrom[] = "--installed-from=";
    for (int i = 1; i < argc; ++i) {
        if (strncmp(argv[i], kInstalledFrom, sizeof kInstalledFrom - 1) == 0) {
            installtree::g_source.build_dir = argv[i] + sizeof kInstalledFrom - 1;
        } else {
            fprintf(stderr, "install_tests: unknown argument %s\n", argv[i]);
            return 2;
        }
    }
    if (const char* deb = getenv("TARSEL_INSTALL_TEST_DEB"))
        installtree::g_source.deb = deb;
    return RUN_ALL_TESTS();
}
