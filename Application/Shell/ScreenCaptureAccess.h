#pragma once

#include <functional>
#include <memory>

#include "Application/Commands/Command.h"

namespace scrivloom {

// How the screen is captured for text recognition, as the capture part
// provides it: whether the desktop lets the application capture the screen
// now, how to ask it for that, and the command that captures a region and
// recognises its text. Until the capture part fills it in, the screen cannot
// be captured and asking for it explains what is missing.
struct ScreenCaptureAccess {
    std::function<bool()> preflight;
    std::function<void()> request;
    std::function<std::shared_ptr<Command>()> makeCapture;

    bool isGranted() const { return preflight && makeCapture && preflight(); }
};

}  // namespace scrivloom
