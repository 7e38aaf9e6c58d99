#pragma once

#include <memory>

#include "Application/Commands/GlobalSpinner.h"

namespace support {

// A busy indicator that records what the spinner asked of it.
class FakeBusyIndicator : public scrivloom::BusyIndicator {
public:
    void startAnimation() override {
        ++starts_;
        animating_ = true;
    }
    void stopAnimation() override {
        ++stops_;
        animating_ = false;
    }

    bool isAnimating() const { return animating_; }
    int starts() const { return starts_; }
    int stops() const { return stops_; }

    // A fresh indicator already registered with the global spinner; keep the
    // returned pointer for as long as the test needs it (the spinner holds it weakly).
    static std::shared_ptr<FakeBusyIndicator> registered() {
        auto indicator = std::make_shared<FakeBusyIndicator>();
        scrivloom::GlobalSpinner::registerIndicator(indicator);
        return indicator;
    }

private:
    bool animating_ = false;
    int starts_ = 0;
    int stops_ = 0;
};

}  // namespace support
