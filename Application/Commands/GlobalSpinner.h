#pragma once

#include <memory>

#include "Application/Commands/BusyIndicator.h"

namespace scrivloom {

// The process-wide busy count and the indicators that follow it. Main thread only.
class GlobalSpinner {
public:
    // Raises the busy count. Immediately: every indicator starts now; otherwise
    // they start 5.0 s later if the application is still busy then.
    static void start(bool immediately);
    // Lowers the busy count (never below zero); at zero every indicator stops.
    static void stop();
    static int busyCount();
    // Indicators are held weakly; a destroyed one is simply skipped.
    static void registerIndicator(const std::shared_ptr<BusyIndicator>& indicator);
    // Back to idle: the busy count becomes zero and starts that are still
    // waiting for their delay are dropped; indicators stay registered. For
    // tests, which share one process-wide spinner between many runs.
    static void reset();
};

}  // namespace scrivloom
