#include "Platform/AppKit/QtMainLoop.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <memory>

#include "Platform/Foundation/Dispatch.h"

namespace platform {

namespace {

// Wakes the Qt thread to drain the main queue. Requests arrive from any
// thread, so they are posted as queued calls to an object that lives on the
// main thread; one pending wake-up is enough however many requests come.
class QtBinding : public MainLoopBinding {
public:
    QtBinding() {
        timer_.setSingleShot(true);
        timer_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { drain(); });
    }

    void wakeUp() override {
        if (pending_.exchange(true)) {
            return;
        }
        QMetaObject::invokeMethod(
            &timer_, [this] { drain(); }, Qt::QueuedConnection);
    }

    void wakeUpAfter(double seconds) override {
        const auto milliseconds = static_cast<int>(std::max(0.0, seconds) * 1000.0 + 0.999);
        QMetaObject::invokeMethod(
            &timer_, [this, milliseconds] { timer_.start(milliseconds); }, Qt::QueuedConnection);
    }

private:
    void drain() {
        pending_ = false;
        Dispatch::drainMain();
        const double next = Dispatch::nextMainDeadline();
        if (next >= 0) {
            timer_.start(static_cast<int>(next * 1000.0 + 0.999));
        }
    }

    QTimer timer_;
    std::atomic<bool> pending_{false};
};

}  // namespace

void bindMainQueueToQt() {
    Dispatch::bindMainThread(std::make_shared<QtBinding>());
}

}  // namespace platform
