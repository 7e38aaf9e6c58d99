/*
 * Keeps the process-wide state of automatic page tracking and turns each reported appearance into
 * a page view. ms_viewWillAppear reads the switch without the lock, takes a strong reference to
 * the registered service under the lock, and then, outside the lock, asks the service whether
 * pages are on. If the service is available, the page is tracked at once and any missed page is
 * cleared; otherwise the page is kept as the missed page. Page names come from
 * pageNameForClassName, and reset clears the switch, the service and the missed page together.
 */
#include "ZedEzedidAnalytics/ZEDEAnalyticsCategory.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace zedezedid {
namespace {

constexpr std::string_view kViewControllerSuffix = "ViewController";

// The missed page is meant for the main thread alone, but the service and
// the switch are read from wherever the shell reports; one small lock keeps
// the three together.
struct PageTrackingState {
    std::mutex mutex;
    std::atomic<bool> activated{false};
    std::weak_ptr<ZEDEPageTrackingService> service;
    std::optional<std::string> missedPageViewName;
};

PageTrackingState& state() {
    // Allocated once and never deleted, so the state stays usable for appearances reported while
    // the process is shutting down.
    static auto* instance = new PageTrackingState;
    return *instance;
}

}  // namespace

void ZEDEAnalyticsCategory::activateCategory() {
    state().activated = true;
}

bool ZEDEAnalyticsCategory::isActivated() {
    return state().activated;
}

std::optional<std::string> ZEDEAnalyticsCategory::missedPageViewName() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    return s.missedPageViewName;
}

void ZEDEAnalyticsCategory::setService(std::weak_ptr<ZEDEPageTrackingService> service) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.service = std::move(service);
}

void ZEDEAnalyticsCategory::ms_viewWillAppear(const std::string& className) {
    auto& s = state();
    if (!s.activated) {
        return;
    }
    std::shared_ptr<ZEDEPageTrackingService> service;
    {
        std::lock_guard lock(s.mutex);
        // Only the promotion to a strong reference happens under the lock; the service's own calls
        // below run with the lock released.
        service = s.service.lock();
    }
    if (!service || !service->isPageTrackingOn() || isIgnoredClassName(className)) {
        return;
    }
    const auto pageName = pageNameForClassName(className);
    if (service->isPageTrackingAvailable()) {
        {
            std::lock_guard lock(s.mutex);
            // The page tracked now supersedes any page missed earlier, so the missed page is
            // cleared before tracking.
            s.missedPageViewName.reset();
        }
        service->trackAppearedPage(pageName);
    } else {
        std::lock_guard lock(s.mutex);
        // Only the latest missed page is kept: a second appearance before the service is available
        // replaces the first.
        s.missedPageViewName = pageName;
    }
}

std::string ZEDEAnalyticsCategory::pageNameForClassName(std::string_view className) {
    // The later of the last "::" and the last "." decides where the name starts. For example,
    // "app::ui.MainViewController" yields "MainViewController", and then "Main".
    const auto colons = className.rfind("::");
    const auto dot = className.rfind('.');
    std::size_t start = 0;
    if (colons != std::string_view::npos) {
        start = colons + 2;
    }
    if (dot != std::string_view::npos) {
        start = std::max(start, dot + 1);
    }
    auto name = className.substr(start);
    // The strict greater-than keeps a class named exactly "ViewController" as it is, instead of
    // turning it into an empty page name.
    if (name.size() > kViewControllerSuffix.size() && name.ends_with(kViewControllerSuffix)) {
        name.remove_suffix(kViewControllerSuffix.size());
    }
    return std::string(name);
}

bool ZEDEAnalyticsCategory::isIgnoredClassName(std::string_view className) {
    return std::ranges::find(kIgnoredClassNames, className) != std::end(kIgnoredClassNames);
}

void ZEDEAnalyticsCategory::reset() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.activated = false;
    s.service.reset();
    s.missedPageViewName.reset();
}

}  // namespace zedezedid
