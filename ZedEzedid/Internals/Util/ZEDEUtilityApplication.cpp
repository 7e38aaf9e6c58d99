/*
 * Keeps one registered application record behind a mutex and answers app-state and app-object
 * queries from copies of it. registerApplication replaces the record under the lock, and every
 * reader takes a copy under the same lock before using its members, so the registered callbacks
 * run with the lock released. applicationState answers 3 inside an .appex bundle or off the main
 * dispatch queue, and otherwise asks the record's isHidden callback. Opening a URL is always
 * posted to the main queue.
 */
#include <filesystem>
#include <mutex>
#include <system_error>

#include "Platform/Foundation/Dispatch.h"
#include "ZedEzedid/Internals/Util/ZEDEUtility.h"

namespace zedezedid {
namespace {

struct Registered {
    std::mutex mutex;
    ZEDEUtility::Application application;
};

Registered& registered() {
    // Allocated once and never deleted, so calls made during process exit still find a live mutex.
    static auto* instance = new Registered;
    return *instance;
}

ZEDEUtility::Application application() {
    auto& r = registered();
    std::lock_guard lock(r.mutex);
    // Returns a copy, so callers can invoke the record's callbacks without holding the mutex.
    return r.application;
}

bool runsInApplicationExtension() {
    std::error_code error;
    // When the link cannot be read (no /proc), the error makes the answer false.
    const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return !error && executable.string().find(".appex/") != std::string::npos;
}

}  // namespace

void ZEDEUtility::registerApplication(Application app) {
    auto& r = registered();
    std::lock_guard lock(r.mutex);
    r.application = std::move(app);
}

int ZEDEUtility::currentAppEnvironment() {
    return 99;
}

bool ZEDEUtility::hasEmbeddedMobileProvision() {
    return false;
}

bool ZEDEUtility::isAppStoreReceiptSandbox() {
    return false;
}

int ZEDEUtility::applicationState() {
    return runsInApplicationExtension() ? 3 : sharedAppState();
}

int ZEDEUtility::sharedAppState() {
    if (!platform::Dispatch::main().isCurrent()) {
        return 3;
    }
    const auto app = application();
    // An unset isHidden counts as not hidden, giving 0.
    return app.isHidden && app.isHidden() ? 2 : 0;
}

std::shared_ptr<void> ZEDEUtility::sharedApp() {
    return application().object;
}

std::shared_ptr<void> ZEDEUtility::sharedAppDelegate() {
    return application().delegate;
}

void ZEDEUtility::sharedAppOpenUrl(const std::string& url, std::function<void(bool)> handler) {
    // The record is read when the task runs, not when this is called. An unset openUrl reports
    // false to the handler.
    platform::Dispatch::main().async([url, handler = std::move(handler)] {
        const auto app = application();
        const bool opened = app.openUrl && app.openUrl(url);
        if (handler) {
            handler(opened);
        }
    });
}

}  // namespace zedezedid
