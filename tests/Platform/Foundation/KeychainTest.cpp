#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "Platform/Foundation/Keychain.h"
#include "Platform/Foundation/SecretServiceKeychain.h"
#include "tests/support/PrivateKeyring.h"
#include "tests/support/TempDir.h"

namespace {

using platform::KeychainStatus;

// The same behaviour from every backend.
void checkKeychain(platform::Keychain& keychain) {
    const std::string service = "org.scrivloom.Test." + std::to_string(::getpid());
    std::string secret;
    EXPECT_EQ(keychain.copy(service, "key", secret), KeychainStatus::ItemNotFound);
    EXPECT_EQ(keychain.add(service, "key", "first"), KeychainStatus::Success);
    EXPECT_EQ(keychain.add(service, "key", "second"), KeychainStatus::DuplicateItem);
    EXPECT_EQ(keychain.copy(service, "key", secret), KeychainStatus::Success);
    EXPECT_EQ(secret, "first");
    secret.clear();
    EXPECT_EQ(keychain.copyWithoutUnlocking(service, "key", secret), KeychainStatus::Success);
    EXPECT_EQ(secret, "first");
    EXPECT_EQ(keychain.copyWithoutUnlocking(service, "absent", secret), KeychainStatus::ItemNotFound);
    EXPECT_EQ(keychain.add(service, "empty", ""), KeychainStatus::Success);
    EXPECT_EQ(keychain.copy(service, "empty", secret), KeychainStatus::Success);
    EXPECT_EQ(secret, "");
    EXPECT_EQ(keychain.add(service, "text", "Grüße \"/:\n"), KeychainStatus::Success);
    EXPECT_EQ(keychain.copy(service, "text", secret), KeychainStatus::Success);
    EXPECT_EQ(secret, "Grüße \"/:\n");
    EXPECT_EQ(keychain.add(service + ".other", "key", "elsewhere"), KeychainStatus::Success);
    EXPECT_EQ(keychain.remove(service, "key"), KeychainStatus::Success);
    EXPECT_EQ(keychain.remove(service, "key"), KeychainStatus::ItemNotFound);
    EXPECT_EQ(keychain.removeAll(service), KeychainStatus::Success);
    EXPECT_EQ(keychain.copy(service, "empty", secret), KeychainStatus::ItemNotFound);
    EXPECT_EQ(keychain.copy(service + ".other", "key", secret), KeychainStatus::Success);
    EXPECT_EQ(secret, "elsewhere");
    EXPECT_EQ(keychain.removeAll(service + ".other"), KeychainStatus::Success);
}

TEST(FileKeychainTest, KeepsItemsPerServiceAndAccountInAPrivateFile) {
    support::TempDir dir;
    platform::FileKeychain keychain(dir / "config" / "Keychain.plist");
    checkKeychain(keychain);
    EXPECT_EQ(std::filesystem::status(keychain.file()).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(std::filesystem::status(dir / "config").permissions(), std::filesystem::perms::owner_all);
    keychain.add("s", "a", "kept");
    std::string secret;
    EXPECT_EQ(platform::FileKeychain(keychain.file()).copy("s", "a", secret), KeychainStatus::Success);
    EXPECT_EQ(secret, "kept");
}

TEST(FileKeychainTest, AnUnreadableFileIsAFailureAndIsNotOverwritten) {
    support::TempDir dir;
    support::writeFile(dir / "Keychain.plist", "not a property list");
    platform::FileKeychain keychain(dir / "Keychain.plist");
    std::string secret;
    EXPECT_EQ(keychain.copy("s", "a", secret), KeychainStatus::Failure);
    EXPECT_EQ(keychain.add("s", "a", "x"), KeychainStatus::Failure);
    EXPECT_EQ(support::readFile(dir / "Keychain.plist"), "not a property list");
}

TEST(KeychainTest, TheStandardKeychainCanBeReplaced) {
    support::TempDir dir;
    auto file = std::make_shared<platform::FileKeychain>(dir / "Keychain.plist");
    platform::Keychain::setStandard(file);
    EXPECT_EQ(platform::Keychain::standard(), file);
    platform::Keychain::setStandard(nullptr);
    // Without a session bus (the test environment) the file backend is chosen.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        EXPECT_NE(std::dynamic_pointer_cast<platform::FileKeychain>(platform::Keychain::standard()), nullptr);
    }
    platform::Keychain::setStandard(nullptr);
}

// Against the desktop's keyring: a private one, so that no keyring of the
// user's is touched.
TEST(SecretServiceKeychainTest, PassesTheSameTable) {
    ASSERT_FALSE(support::privateKeyring().address().empty()) << "no private bus could be started";
    ASSERT_TRUE(platform::SecretServiceKeychain::isAvailable());
    platform::SecretServiceKeychain keychain;
    checkKeychain(keychain);
}

// While the keyring is locked (as the desktop locks it after a while or with
// the screen) nothing can be told about an item: a missing one is as
// unreadable as a locked one, not missing. A read that may unlock asks for
// the keyring's prompt, which nobody answers here (the keyring takes it as
// dismissed); one that may not asks nothing and says the keyring is locked.
TEST(SecretServiceLockedKeychainTest, WhileTheKeyringStaysLockedNoItemCanBeRead) {
    support::PrivateKeyring& keyring = support::privateKeyring();
    ASSERT_FALSE(keyring.address().empty()) << "no private bus could be started";
    platform::SecretServiceKeychain keychain;
    const std::string service = "org.scrivloom.Test.Locked";
    ASSERT_EQ(keychain.removeAll(service), KeychainStatus::Success);
    ASSERT_EQ(keychain.add(service, "key", "stored"), KeychainStatus::Success);
    const support::LockedKeyring locked;
    ASSERT_TRUE(locked.isLocked());
    std::string secret;

    const int promptsBefore = keyring.promptsAsked();
    EXPECT_EQ(keychain.copyWithoutUnlocking(service, "key", secret), KeychainStatus::Locked);
    EXPECT_EQ(keychain.copyWithoutUnlocking(service, "absent", secret), KeychainStatus::Locked);
    EXPECT_EQ(secret, "");
    EXPECT_EQ(keyring.promptsAsked(), promptsBefore) << "no prompt for a read that may not unlock";

    EXPECT_EQ(keychain.copy(service, "key", secret), KeychainStatus::Failure);
    EXPECT_EQ(secret, "");
    EXPECT_EQ(keychain.copy(service, "absent", secret), KeychainStatus::Failure);
    EXPECT_EQ(keychain.add(service, "key", "other"), KeychainStatus::Failure);
    EXPECT_GT(keyring.promptsAsked(), promptsBefore) << "reads that may unlock asked for the prompt";
}

// Once the keyring is unlocked again (by the desktop, not by this program),
// a read that may not unlock reads the item as any read does.
TEST(SecretServiceLockedKeychainTest, AKeyringUnlockedMeanwhileIsReadAgain) {
    ASSERT_FALSE(support::privateKeyring().address().empty()) << "no private bus could be started";
    platform::SecretServiceKeychain keychain;
    const std::string service = "org.scrivloom.Test.Unlocked";
    ASSERT_EQ(keychain.removeAll(service), KeychainStatus::Success);
    ASSERT_EQ(keychain.add(service, "key", "stored"), KeychainStatus::Success);
    std::string secret;
    {
        const support::LockedKeyring locked;
        ASSERT_TRUE(locked.isLocked());
        ASSERT_EQ(keychain.copyWithoutUnlocking(service, "key", secret), KeychainStatus::Locked);
    }
    EXPECT_EQ(keychain.copyWithoutUnlocking(service, "key", secret), KeychainStatus::Success);
    EXPECT_EQ(secret, "stored");
    EXPECT_EQ(keychain.copyWithoutUnlocking(service, "absent", secret), KeychainStatus::ItemNotFound);
}

}  // namespace
