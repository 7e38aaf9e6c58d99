#pragma once

#include <functional>
#include <optional>

#include "Application/Integrations/BrowserTabs.h"

namespace scrivloom {

// The largest "/json/list" answer read; a browser with thousands of tabs
// stays far below it.
inline constexpr std::size_t kLargestDevToolsAnswer = 8 * 1024 * 1024;

// Asks the browser whose DevTools endpoint listens on 127.0.0.1:`port` (and
// only there) for its tabs, away from the main thread. `completion` runs on
// the main queue with the tabs, or with nothing when nothing answered there,
// the answer was not a success or not a list of targets.
void fetchDevToolsTabs(int port, std::function<void(std::optional<TabList>)> completion);

}  // namespace scrivloom
