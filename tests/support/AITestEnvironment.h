#pragma once

#include <memory>

#include "Application/AI/ParleyKey.h"
#include "Application/AI/ParleyWrapper.h"
#include "Parley/Parley.h"
#include "Platform/Foundation/Keychain.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/support/LocalChatService.h"
#include "tests/support/TempDir.h"

namespace support {

// What the AI commands meet in a test, for as long as the object lives: a
// keychain of its own (empty at first) and a chat service on 127.0.0.1 that
// the host setting names and whose certificate every client the wrapper makes
// trusts.
class AITestEnvironment {
public:
    AITestEnvironment() : previousKeychain_(platform::Keychain::standard()) {
        platform::Keychain::setStandard(
            std::make_shared<platform::FileKeychain>(keychainDir_ / "Keychain.plist"));
        platform::UserDefaults::standard().setString(service.configuration().host, "parleyHost");
        scrivloom::ParleyWrapper::shared().setClientFactory(
            [this](parley::Parley::Configuration configuration,
                   std::shared_ptr<parley::URLSessionProtocol> session) {
                configuration.trustedCertificatesFile = service.configuration().trustedCertificatesFile;
                return std::make_shared<parley::Parley>(std::move(configuration), std::move(session));
            });
    }
    ~AITestEnvironment() {
        scrivloom::ParleyWrapper::shared().setClientFactory(nullptr);
        platform::UserDefaults::standard().removeObject("parleyHost");
        platform::Keychain::setStandard(previousKeychain_);
    }
    AITestEnvironment(const AITestEnvironment&) = delete;
    AITestEnvironment& operator=(const AITestEnvironment&) = delete;

    parley::testing::LocalChatService service;

private:
    TempDir keychainDir_;
    std::shared_ptr<platform::Keychain> previousKeychain_;
};

}  // namespace support
