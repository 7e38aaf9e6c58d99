#include <gtest/gtest.h>

#include <QApplication>

#include "Platform/Foundation/Dispatch.h"
#include "tests/support/UserFolders.h"

int main(int argc, char** argv) {
    // A death test's child is this program started again: a copy made by
    // fork() would inherit the locks that the other threads held.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ::testing::InitGoogleTest(&argc, argv);
    support::isolateUserFolders();
    QApplication application(argc, argv);
    platform::Dispatch::bindMainThread();
    return RUN_ALL_TESTS();
}
