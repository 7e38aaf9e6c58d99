/*
 * Binds the three global hot keys from their stored settings through the shared HotKeyBinder. It
 * keeps a record of the keys it bound, so a later rebinding can release them and a suspension can
 * release them and restore them afterwards. That record and the suspended flag are process-wide
 * statics that bindGlobalHotKeys and setGlobalHotKeysSuspended share. While suspended, binding
 * still tries each combination to learn its result, then releases it at once and keeps it for the
 * resumption.
 */
#include "Application/Shell/GlobalHotKeys.h"

#include <functional>
#include <optional>
#include <vector>

#include "Application/Shell/Diagnostics.h"

namespace scrivloom {

namespace {

using platform::HotKeyBinder;

// Only the first two settings' keys are compared. Any other key, the third setting's included,
// gets transformClipboard. The result refers into `actions`, so the caller copies it.
const std::function<void()>& actionOf(const std::string& setting, const HotKeyActions& actions) {
    if (setting == settings::showShortcut().key()) {
        return actions.showMainWindow;
    }
    if (setting == settings::takeScreenshotShortcut().key()) {
        return actions.captureScreen;
    }
    return actions.transformClipboard;
}

struct HeldHotKey {
    QKeyCombination combination;
    std::function<void()> action;
};

// The hot keys bound last, so that a changed setting releases its old one and
// the end of a suspension binds them again.
std::vector<HeldHotKey>& heldHotKeys() {
    static std::vector<HeldHotKey> held;
    return held;
}

bool& hotKeysSuspended() {
    static bool suspended = false;
    return suspended;
}

}  // namespace

const std::array<ValueSetting, 3>& hotKeySettings() {
    static const std::array<ValueSetting, 3> all = {
        settings::showShortcut(), settings::takeScreenshotShortcut(), settings::transformClipboardShortcut()};
    return all;
}

HotKeyBindings bindGlobalHotKeys(const HotKeyActions& actions) {
    HotKeyBinder& binder = HotKeyBinder::shared();
    // While suspended, the held keys are already unbound, so they are not unbound twice.
    if (!hotKeysSuspended()) {
        for (const HeldHotKey& held : heldHotKeys()) {
            binder.unbind(held.combination);
        }
    }
    heldHotKeys().clear();

    HotKeyBindings results;
    for (const ValueSetting& hotKey : hotKeySettings()) {
        const std::string& setting = hotKey.key();
        const auto combination = platform::StoredShortcut::read(setting);
        // A setting with no stored shortcut is skipped, so it is absent from the results.
        if (!combination) {
            continue;
        }
        std::function<void()> action = actionOf(setting, actions);
        const auto result = binder.bind(*combination, action);
        // Every outcome is recorded, not only Bound.
        results[setting] = result;
        if (result == HotKeyBinder::BindResult::Bound) {
            // Only combinations that could be bound are held, so a resumption rebinds just those.
            heldHotKeys().push_back({*combination, std::move(action)});
            if (hotKeysSuspended()) {
                binder.unbind(*combination);
            }
        }
    }
    // Holds the binder's address so the reason is logged once for each binder instance, not on
    // every rebinding.
    static const HotKeyBinder* toldUnavailable = nullptr;
    // Warns only when at least one setting holds a shortcut.
    if (!results.empty() && !binder.isAvailable() && toldUnavailable != &binder) {
        toldUnavailable = &binder;
        qCWarning(lcHotKeys).noquote() << binder.unavailableReason();
    }
    return results;
}

void setGlobalHotKeysSuspended(bool suspended) {
    // A repeated call with the same value does nothing, which avoids a second unbind or bind of
    // the held keys.
    if (suspended == hotKeysSuspended()) {
        return;
    }
    hotKeysSuspended() = suspended;
    HotKeyBinder& binder = HotKeyBinder::shared();
    for (const HeldHotKey& held : heldHotKeys()) {
        if (suspended) {
            binder.unbind(held.combination);
        } else {
            // The result of rebinding is not checked, and the held list stays as it is.
            binder.bind(held.combination, held.action);
        }
    }
}

}  // namespace scrivloom
