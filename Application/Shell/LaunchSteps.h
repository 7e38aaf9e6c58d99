#pragma once

#include <functional>

namespace scrivloom {

// The launch steps that other parts of the application provide. Each is
// empty until the part that owns it installs it before the launch runs; an
// empty step is skipped.
struct LaunchSteps {
    // Starts usage telemetry with the analytics and crash services.
    std::function<void()> startTelemetry;
    // Binds the three global hot keys to the current settings; called at
    // launch and whenever one of settings::showShortcut(), settings::takeScreenshotShortcut() and
    // settings::transformClipboardShortcut() changes. Bindings made earlier are replaced.
    std::function<void()> bindShortcuts;
    // Shows the application icon chosen by settings::appIconIndex().
    std::function<void(long long iconIndex)> setIcon;
    // Offers the application's Services to other programs.
    std::function<void()> registerServicesProvider;
    // Starts gathering other programs' Services (with settings::offerThirdPartyServices()).
    std::function<void()> gatherThirdPartyServices;
};

}  // namespace scrivloom
