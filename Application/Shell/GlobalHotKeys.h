#pragma once

#include <QString>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "Application/Commands/Settings.h"
#include "Platform/AppKit/HotKeyBinder.h"

namespace scrivloom {

// The settings of the three global hot keys, in this order: show the main
// window, capture the screen for text recognition, run a command on the
// clipboard. Made once and kept for the process, so their keys stay put.
const std::array<ValueSetting, 3>& hotKeySettings();

// What became of each hot key setting at the latest binding; a setting that
// holds no hot key is absent.
using HotKeyBindings = std::map<std::string, platform::HotKeyBinder::BindResult>;

// What the three hot keys do, in the order of hotKeySettings(); the
// application's delegate makes them, each holding the delegate weakly:
// - showMainWindow shows the main window and brings the application forward;
// - captureScreen performs `OCRScreen:`;
// - transformClipboard performs `quickClipboardAction:`, unless a run is
//   still under way (a second run would work on the same clipboard again).
struct HotKeyActions {
    std::function<void()> showMainWindow;
    std::function<void()> captureScreen;
    std::function<void()> transformClipboard;
};

// Replaces the hot keys bound earlier with those the three settings now hold,
// through the shared binder, each bound to its action of `actions`. When hot
// keys are set but the desktop allows none, says so once in the log.
HotKeyBindings bindGlobalHotKeys(const HotKeyActions& actions);

// Releases the bound hot keys while `suspended`, and binds them again after.
// A key recorder needs this: a grabbed combination never reaches it, so the
// current hot key could not be typed in again. Binding while suspended only
// learns whether each combination can be had, and keeps it for the resumption.
void setGlobalHotKeysSuspended(bool suspended);

}  // namespace scrivloom
