#include <gtest/gtest.h>

#include <testsupport/isolation.h>

int main(int argc, char** argv) {
    testsupport::enter_private_namespace(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
