#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace zedezedid {

// What automatic page tracking needs of the analytics service.
class ZEDEPageTrackingService {
public:
    virtual ~ZEDEPageTrackingService() = default;
    virtual bool isPageTrackingOn() = 0;
    // Started and enabled.
    virtual bool isPageTrackingAvailable() = 0;
    virtual void trackAppearedPage(const std::string& name) = 0;
};

// Automatic page views: each time one of the application's view controllers
// is about to appear, a page named after its class is tracked. The
// application shell reports each appearance (a Show event of a
// view-controller widget, with its class name) to ms_viewWillAppear; nothing
// happens until activateCategory switches the hook on, and nothing in the
// telemetry client does that by itself.
//
// Appearances, and the replay of the missed page, run on the main thread.
class ZEDEAnalyticsCategory {
public:
    // Class names of the toolkit's own containers (split view, tabs, stacked
    // pages), which are never pages themselves; their subclasses are.
    static constexpr std::string_view kIgnoredClassNames[] = {"QSplitter", "QTabWidget", "QStackedWidget"};

    // Switches the appearance hook on, for the rest of the process.
    static void activateCategory();
    static bool isActivated();
    // The page last seen while the analytics service was not available.
    static std::optional<std::string> missedPageViewName();
    // The service whose page switch decides and which tracks the pages; held
    // weakly (the service registers itself when its page switch is turned on).
    static void setService(std::weak_ptr<ZEDEPageTrackingService> service);

    // One appearance of a view controller of class `className` (as the
    // toolkit's meta-object names it, namespaces and all).
    static void ms_viewWillAppear(const std::string& className);

    // The class name after its last "::" or ".", without a "ViewController"
    // ending unless that is all there is.
    static std::string pageNameForClassName(std::string_view className);
    static bool isIgnoredClassName(std::string_view className);

    // Forgets the switch, the service and the missed page (tests).
    static void reset();
};

}  // namespace zedezedid
