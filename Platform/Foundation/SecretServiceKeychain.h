#pragma once

#include "Platform/Foundation/Keychain.h"

namespace platform {

// The desktop's Secret Service (GNOME Keyring, KWallet, KeePassXC) through
// libsecret: one item per service and account in the default collection.
// Secrets are texts without NUL bytes. A read (copy) that meets a locked
// keyring asks the service to unlock it, which prompts the user; while it
// stays locked the read fails (Failure), also for an item that may not exist,
// since a keyring read locked from its file matches no item at all.
// copyWithoutUnlocking asks nothing and answers Locked instead. Every call
// waits for the service on the session bus: never on the main thread.
class SecretServiceKeychain final : public Keychain {
public:
    // Whether a Secret Service answers on the session bus. Without a session
    // bus address nothing is tried, so no bus is ever launched.
    static bool isAvailable();

    // Encrypted, in the desktop's keyring.
    KeychainStorage storage() const override { return {true, {}}; }
    KeychainStatus add(const std::string& service, const std::string& account,
                       const std::string& secret) override;
    KeychainStatus copy(const std::string& service, const std::string& account, std::string& secret) override;
    KeychainStatus copyWithoutUnlocking(const std::string& service, const std::string& account,
                                        std::string& secret) override;
    KeychainStatus remove(const std::string& service, const std::string& account) override;
    KeychainStatus removeAll(const std::string& service) override;
};

}  // namespace platform
