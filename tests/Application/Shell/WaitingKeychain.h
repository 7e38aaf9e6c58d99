#pragma once

#include <atomic>
#include <filesystem>
#include <future>
#include <mutex>
#include <string>

#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Keychain.h"

namespace shelltest {

// A keychain whose reads wait, as one does while its unlock prompt is up,
// until the test lets it answer; it answers at the latest when it ends. Its
// items are kept in a file of the test's own. A read on the main thread
// would stop the window for as long: it is noted and answered at once, so
// the test fails instead of hanging.
class WaitingKeychain : public platform::Keychain {
public:
    explicit WaitingKeychain(const std::filesystem::path& file) : file_(file) {}
    ~WaitingKeychain() override { answer(); }

    platform::KeychainStorage storage() const override { return file_.storage(); }
    platform::KeychainStatus add(const std::string& service, const std::string& account,
                                 const std::string& secret) override {
        return file_.add(service, account, secret);
    }
    platform::KeychainStatus copy(const std::string& service, const std::string& account,
                                  std::string& secret) override {
        if (platform::Dispatch::main().isCurrent()) {
            readOnTheMainThread_ = true;
        } else {
            answered_.wait();
        }
        return file_.copy(service, account, secret);
    }
    platform::KeychainStatus remove(const std::string& service, const std::string& account) override {
        return file_.remove(service, account);
    }
    platform::KeychainStatus removeAll(const std::string& service) override {
        return file_.removeAll(service);
    }

    // Lets every read, waiting or to come, answer.
    void answer() {
        std::call_once(once_, [this] { unlocked_.set_value(); });
    }
    bool wasReadOnTheMainThread() const { return readOnTheMainThread_; }

private:
    platform::FileKeychain file_;
    std::promise<void> unlocked_;
    std::shared_future<void> answered_ = unlocked_.get_future().share();
    std::once_flag once_;
    std::atomic<bool> readOnTheMainThread_ = false;
};

}  // namespace shelltest
