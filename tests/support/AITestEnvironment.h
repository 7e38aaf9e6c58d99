#pragma once

#include <memory>

#include "Application/AI/ParleyWrapper.h"
#include "Parley/Parley.h"
#include "Platform/Foundation/Keychain.h"
#include "tests/support/LocalChatService.h"
#include "tests/support/TempDir.h"

namespace support {

// What the AI commands meet in a test, for as long as the object lives: a
// keychain of its own (empty at first) and a chat service on 127.0.0.1 that
// every client the wrapper makes reaches with the stored key.
class AITestEnvironment {
public:
    AITestEnvironment() : previousKeychain_(platform::Keychain::standard()) {
        platform::Keychain::setStandard(
            std::make_shared<platform::FileKeychain>(keychainDir_ / "Keychain.plist"));
        scrivloom::ParleyWrapper::shared().setClientFactory([this](const std::string& key) {
            auto configuration = service.configuration();
            configuration.token = key;
            return std::make_shared<parley::Parley>(configuration);
        });
    }
    ~AITestEnvironment() {
        scrivloom::ParleyWrapper::shared().setClientFactory(nullptr);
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
