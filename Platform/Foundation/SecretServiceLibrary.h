#pragma once

#include <string>

#include "Platform/Foundation/Keychain.h"

namespace platform {

// The Secret Service calls of SecretServiceKeychain, made through libsecret
// in a module of their own (SecretService/) that the keychain loads when it
// first looks for the service: libsecret brings GIO and a dozen libraries
// more, which most runs never need. Each function is the keychain operation
// of the same name, with its threads and failures (SecretServiceKeychain.h);
// the module is built with the program, so standard types pass as they are.
struct SecretServiceLibrary {
    bool (*isAvailable)();
    KeychainStatus (*add)(const std::string& service, const std::string& account, const std::string& secret);
    KeychainStatus (*copy)(const std::string& service, const std::string& account, std::string& secret);
    KeychainStatus (*copyWithoutUnlocking)(const std::string& service, const std::string& account,
                                           std::string& secret);
    KeychainStatus (*remove)(const std::string& service, const std::string& account);
    KeychainStatus (*removeAll)(const std::string& service);
};

// The name under which the module exports its table, a `const SecretServiceLibrary`.
inline constexpr const char* kSecretServiceLibrarySymbol = "scrivloom_secret_service";

}  // namespace platform
