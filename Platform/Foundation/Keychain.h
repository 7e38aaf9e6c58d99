#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace platform {

// The outcome of a keychain call.
enum class KeychainStatus {
    Success,
    DuplicateItem,  // add: the service already holds the account
    ItemNotFound,   // copy, remove: no such account
    Failure,        // the store could not be read or written
    Locked,         // copyWithoutUnlocking: the store is locked, so nothing can be told of the item
};

// Where a keychain keeps its secrets, so that a person can be told before a
// secret is stored.
struct KeychainStorage {
    // True where the secrets are encrypted at rest (a Secret Service); false
    // where anyone who can read the user's files can read them.
    bool encrypted = false;
    // The file that holds the secrets, for a keychain kept in one; empty
    // otherwise.
    std::filesystem::path file;
};

// Small secrets (keys, tokens) stored per service and account. Implementations
// may be used from any thread.
class Keychain {
public:
    virtual ~Keychain() = default;

    // Where the secrets are kept; asks nothing of the store itself.
    virtual KeychainStorage storage() const = 0;

    // Adds a new item; an existing one is left alone (DuplicateItem).
    virtual KeychainStatus add(const std::string& service, const std::string& account,
                               const std::string& secret) = 0;
    // The secret of an item. A locked store is asked to unlock, which may
    // put a prompt in front of the person and wait for it: for reads a
    // person asked for, off the main thread.
    virtual KeychainStatus copy(const std::string& service, const std::string& account,
                                std::string& secret) = 0;
    // The secret of an item as the store is now: a locked store is not asked
    // to unlock and answers Locked. For reads nobody asked for (those made at
    // start), which must neither prompt nor wait for a person. A store that
    // is never locked reads as copy does.
    virtual KeychainStatus copyWithoutUnlocking(const std::string& service, const std::string& account,
                                                std::string& secret) {
        return copy(service, account, secret);
    }
    virtual KeychainStatus remove(const std::string& service, const std::string& account) = 0;
    // Removes every item of the service; Success also when there was none.
    virtual KeychainStatus removeAll(const std::string& service) = 0;

    // The keychain of the running system: the Secret Service (libsecret)
    // when the session bus offers one, else the file backend at
    // $XDG_CONFIG_HOME/org.scrivloom.Scrivloom/Keychain.plist.
    static std::shared_ptr<Keychain> standard();
    // Replaces the shared keychain (null: choose again on the next standard()).
    static void setStandard(std::shared_ptr<Keychain> keychain);
};

// A keychain in one property-list file, mode 0600 in a 0700 folder, for
// systems without a Secret Service. The secrets are only Base64-encoded:
// this is obfuscation against a casual look, not encryption; anyone who can
// read the user's files can read them.
class FileKeychain final : public Keychain {
public:
    explicit FileKeychain(std::filesystem::path file);

    // Not encrypted, in file().
    KeychainStorage storage() const override { return {false, file_}; }
    KeychainStatus add(const std::string& service, const std::string& account,
                       const std::string& secret) override;
    KeychainStatus copy(const std::string& service, const std::string& account, std::string& secret) override;
    KeychainStatus remove(const std::string& service, const std::string& account) override;
    KeychainStatus removeAll(const std::string& service) override;

    const std::filesystem::path& file() const { return file_; }

private:
    std::filesystem::path file_;
    std::mutex mutex_;
};

}  // namespace platform
