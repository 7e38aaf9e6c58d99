/*
 * Keeps one process-wide busy count and a list of weakly held indicators. The indicators start
 * together when a start() leaves the application busy, and stop together when the last stop()
 * brings the count to zero. Delayed starts carry the generation number they were scheduled under,
 * so a reset() makes those still waiting do nothing.
 */
#include "Application/Commands/GlobalSpinner.h"

#include <algorithm>
#include <vector>

#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

namespace {

constexpr double kDelayBeforeShowing = 5.0;

struct SpinnerState {
    int busyCount = 0;
    // Raised by reset() so delayed starts scheduled before it do nothing.
    unsigned generation = 0;
    std::vector<std::weak_ptr<BusyIndicator>> indicators;
};

SpinnerState& state() {
    static SpinnerState spinner;
    return spinner;
}

template <typename Action>
void forEachIndicator(Action action) {
    auto& indicators = state().indicators;
    // Expired entries are dropped on every pass, so destroyed indicators do not pile up in the
    // list.
    std::erase_if(indicators, [](const std::weak_ptr<BusyIndicator>& weak) { return weak.expired(); });
    // A copy: an indicator's animation may register another one.
    const auto current = indicators;
    for (const auto& weak : current) {
        if (auto indicator = weak.lock()) {
            action(*indicator);
        }
    }
}

void startAllIfBusy() {
    // A delayed start that fires after its matching stop() sees a zero count and starts nothing.
    if (state().busyCount > 0) {
        forEachIndicator([](BusyIndicator& indicator) { indicator.startAnimation(); });
    }
}

}  // namespace

void GlobalSpinner::start(bool immediately) {
    ++state().busyCount;
    if (immediately) {
        startAllIfBusy();
        return;
    }
    // Short runs finish before the delay ends, so the indicators never flicker.
    const unsigned generation = state().generation;
    platform::Dispatch::main().asyncAfter(kDelayBeforeShowing, [generation] {
        if (generation == state().generation) {
            startAllIfBusy();
        }
    });
}

void GlobalSpinner::stop() {
    auto& spinner = state();
    if (spinner.busyCount > 1) {
        --spinner.busyCount;
        return;
    }
    // A stop() with no matching start() also lands here, which keeps the count at zero rather than
    // negative.
    spinner.busyCount = 0;
    forEachIndicator([](BusyIndicator& indicator) { indicator.stopAnimation(); });
}

int GlobalSpinner::busyCount() {
    return state().busyCount;
}

void GlobalSpinner::registerIndicator(const std::shared_ptr<BusyIndicator>& indicator) {
    if (indicator) {
        state().indicators.push_back(indicator);
    }
}

void GlobalSpinner::reset() {
    state().busyCount = 0;
    ++state().generation;
}

}  // namespace scrivloom
