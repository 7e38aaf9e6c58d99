#include <gtest/gtest.h>
#include <libsecret/secret.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

#include "Platform/Foundation/Keychain.h"
#include "Platform/Foundation/SecretServiceKeychain.h"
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

// Runs against a real Secret Service only when one answers; the
// "SecretServiceKeychain" CTest entry starts a private session bus and keyring
// and sets SCRIVLOOM_REQUIRE_SECRET_SERVICE so that a missing service fails.
TEST(SecretServiceKeychainTest, PassesTheSameTable) {
    if (!platform::SecretServiceKeychain::isAvailable()) {
        if (std::getenv("SCRIVLOOM_REQUIRE_SECRET_SERVICE")) {
            FAIL() << "no Secret Service on the session bus";
        }
        GTEST_SKIP() << "no Secret Service on the session bus";
    }
    platform::SecretServiceKeychain keychain;
    checkKeychain(keychain);
}

// Locks every collection of the Secret Service, as the desktop does after a
// while or when the screen locks.
bool lockEveryCollection() {
    GError* error = nullptr;
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, &error);
    if (!service) {
        g_clear_error(&error);
        return false;
    }
    GList* collections = secret_service_get_collections(service);
    const gint locked = secret_service_lock_sync(service, collections, nullptr, nullptr, &error);
    g_list_free_full(collections, g_object_unref);
    g_object_unref(service);
    const bool failed = error != nullptr;
    g_clear_error(&error);
    return !failed && locked > 0;
}

// The "SecretServiceKeychainLocked" CTest entry runs this under a private
// keyring and without a display, so the keyring's unlock prompt cannot come
// up and the keyring takes it as dismissed, as when the user cancels it. It
// locks the keyring, so it never runs against the user's own. While the
// keyring stays locked nothing can be told about an item: a missing one is
// as unreadable as a locked one, not missing.
TEST(SecretServiceLockedKeychainTest, WhileTheKeyringStaysLockedEveryReadIsAFailure) {
    if (!std::getenv("SCRIVLOOM_REQUIRE_SECRET_SERVICE")) {
        GTEST_SKIP() << "locks the keyring: runs only under a private one";
    }
    ASSERT_TRUE(platform::SecretServiceKeychain::isAvailable());
    platform::SecretServiceKeychain keychain;
    const std::string service = "org.scrivloom.Test.Locked";
    ASSERT_EQ(keychain.add(service, "key", "stored"), KeychainStatus::Success);
    ASSERT_TRUE(lockEveryCollection());

    std::string secret;
    EXPECT_EQ(keychain.copy(service, "key", secret), KeychainStatus::Failure);
    EXPECT_EQ(secret, "");
    EXPECT_EQ(keychain.copy(service, "absent", secret), KeychainStatus::Failure);
    EXPECT_EQ(keychain.add(service, "key", "other"), KeychainStatus::Failure);
}

}  // namespace
