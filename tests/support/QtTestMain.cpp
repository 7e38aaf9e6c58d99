#include <gtest/gtest.h>

#include <QApplication>

#include "Platform/Foundation/Dispatch.h"
#include "tests/support/UserFolders.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    support::isolateUserFolders();
    QApplication application(argc, argv);
    platform::Dispatch::bindMainThread();
    return RUN_ALL_TESTS();
}
