#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

// How long the main thread leaves the window unanswered while a benchmark
// drives it through the event loop: a timer due every `intervalMs`
// milliseconds measures how late each of its firings comes. The worst
// lateness is the longest stall, to within the interval. `onTick` runs on
// every firing (a benchmark without the application's queue binding drains
// the main queue there, so that the editor's own timers run as they would).
// Main thread only; it measures from construction until stop().
class StallProbe {
public:
    explicit StallProbe(int intervalMs, std::function<void()> onTick = {})
        : intervalMs_(intervalMs), onTick_(std::move(onTick)) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(intervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        clock_.start();
        timer_.start();
    }

    void stop() {
        tick();
        timer_.stop();
    }

    // The longest time past its due time that a firing came, in milliseconds.
    double worstMs() const { return worstMs_; }
    // The time the window went unanswered in all: the lateness of every
    // firing that came more than an interval late, added up, in
    // milliseconds (the jitter of firings on time is left out).
    double totalMs() const { return totalMs_; }
    int firings() const { return firings_; }

private:
    void tick() {
        const double now = double(clock_.nsecsElapsed()) / 1e6;
        const double late = now - lastMs_ - intervalMs_;
        worstMs_ = std::max(worstMs_, late);
        if (late > intervalMs_) {
            totalMs_ += late;
        }
        lastMs_ = now;
        ++firings_;
        if (onTick_) {
            onTick_();
        }
    }

    int intervalMs_;
    std::function<void()> onTick_;
    QTimer timer_;
    QElapsedTimer clock_;
    double lastMs_ = 0;
    double worstMs_ = 0;
    double totalMs_ = 0;
    int firings_ = 0;
};
