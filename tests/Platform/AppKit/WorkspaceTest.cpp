/*
 * Checks that a workspace installed with setShared receives opened addresses, and that passing
 * null restores the desktop workspace returned before. That desktop workspace itself refuses
 * invalid or empty addresses.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Platform/AppKit/Workspace.h"
#include "tests/support/RecordingWorkspace.h"

namespace {

TEST(Workspace, AnInstalledWorkspaceReceivesTheAddressesUntilItIsRemoved) {
    platform::Workspace& desktop = platform::Workspace::shared();
    support::RecordingWorkspace recording;
    platform::Workspace::setShared(&recording);
    EXPECT_TRUE(platform::Workspace::shared().openURL(QUrl(QStringLiteral("https://example.org/a"))));
    ASSERT_EQ(recording.opened.size(), 1u);
    EXPECT_EQ(recording.opened[0], QUrl(QStringLiteral("https://example.org/a")));
    platform::Workspace::setShared(nullptr);
    // Compared by address: the very object that was shared before the swap.
    EXPECT_EQ(&platform::Workspace::shared(), &desktop);
}

TEST(Workspace, TheDesktopRefusesAnInvalidAddress) {
    EXPECT_FALSE(platform::Workspace::shared().openURL(QUrl(QStringLiteral("http://exa mple.org:port"))));
    EXPECT_FALSE(platform::Workspace::shared().openURL(QUrl()));
}

}  // namespace
