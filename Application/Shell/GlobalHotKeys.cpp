#include "Application/Shell/GlobalHotKeys.h"

#include <QPointer>
#include <functional>
#include <iostream>
#include <optional>
#include <vector>

#include "Application/Shell/AppDelegate.h"

namespace scrivloom {

namespace {

using platform::HotKeyBinder;

std::function<void(AppDelegate&)> actionOf(const std::string& setting) {
    if (setting == kShowShortcutKey) {
        return [](AppDelegate& delegate) { delegate.showMainWindow(); };
    }
    if (setting == kTakeScreenshotKey) {
        return [](AppDelegate& delegate) { delegate.perform("OCRScreen:"); };
    }
    return [](AppDelegate& delegate) {
        if (!delegate.isRunPending()) {
            delegate.perform("quickClipboardAction:");
        }
    };
}

// The combinations bound last, so that a changed setting releases its old one.
std::vector<QKeyCombination>& boundCombinations() {
    static std::vector<QKeyCombination> bound;
    return bound;
}

}  // namespace

HotKeyBindings bindGlobalHotKeys(AppDelegate& delegate) {
    HotKeyBinder& binder = HotKeyBinder::shared();
    for (const QKeyCombination combination : boundCombinations()) {
        binder.unbind(combination);
    }
    boundCombinations().clear();

    HotKeyBindings results;
    QPointer<AppDelegate> weakDelegate(&delegate);
    for (const char* setting : kHotKeySettings) {
        const auto combination = platform::StoredShortcut::read(setting);
        if (!combination) {
            continue;
        }
        auto action = actionOf(setting);
        const auto result = binder.bind(*combination, [weakDelegate, action] {
            if (weakDelegate) {
                action(*weakDelegate);
            }
        });
        results[setting] = result;
        if (result == HotKeyBinder::BindResult::Bound) {
            boundCombinations().push_back(*combination);
        }
    }
    static const HotKeyBinder* toldUnavailable = nullptr;
    if (!results.empty() && !binder.isAvailable() && toldUnavailable != &binder) {
        toldUnavailable = &binder;
        std::cerr << "Scrivloom: " << binder.unavailableReason().toStdString() << std::endl;
    }
    return results;
}

}  // namespace scrivloom
