/*
 * Runs the tests in private namespaces; outside them, enter_private_namespace re-executes this
 * program, so main starts over.
 */
#include <gtest/gtest.h>

#include <testsupport/binder_device.h>
#include <testsupport/isolation.h>

int main(int argc, char** argv) {
    testsupport::use_binder_device_given_by_ctest();
    testsupport::enter_private_namespace(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
