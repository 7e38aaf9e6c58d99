#pragma once

#include <memory>

#include "Platform/Foundation/Keychain.h"
#include "tests/support/TempDir.h"

namespace zedetest {

// Makes a fresh file keychain in a temporary folder the standard one for the
// lifetime of the object.
class TempKeychain {
public:
    TempKeychain() { platform::Keychain::setStandard(keychain_); }
    ~TempKeychain() { platform::Keychain::setStandard(nullptr); }
    TempKeychain(const TempKeychain&) = delete;
    TempKeychain& operator=(const TempKeychain&) = delete;

    platform::FileKeychain& keychain() { return *keychain_; }

private:
    support::TempDir dir_;
    std::shared_ptr<platform::FileKeychain> keychain_ =
        std::make_shared<platform::FileKeychain>(dir_ / "Keychain.plist");
};

}  // namespace zedetest
