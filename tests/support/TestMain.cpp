/*
 * Prepares the process once, then runs the tests.
 */
#include <gtest/gtest.h>

#include "Platform/Foundation/Dispatch.h"
#include "tests/support/UserFolders.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Comes after InitGoogleTest, whose parsed flags show a death test's child.
    support::isolateUserFolders();
    platform::Dispatch::bindMainThread();
    return RUN_ALL_TESTS();
}
