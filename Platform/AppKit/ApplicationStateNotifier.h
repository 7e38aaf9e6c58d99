#pragma once

#include <QObject>

namespace platform {

// Turns the toolkit's application-state changes into the application-state
// notifications of the default notification centre: becoming active posts
// kApplicationWillBecomeActiveNotification, and becoming inactive or hidden
// posts kApplicationDidResignActiveNotification, once per change between
// active and not active. Hiding the last visible window counts as hidden even
// where the window system keeps the application active. Lives on the main
// thread; installs itself as an event filter of the application.
class ApplicationStateNotifier : public QObject {
public:
    explicit ApplicationStateNotifier(QObject* parent = nullptr);
    ~ApplicationStateNotifier() override;

    // Whether the application has no visible window of its own (the state
    // the telemetry client reports as "background").
    static bool isHidden();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool isActive();
    void update();

    bool active_;
};

}  // namespace platform
