#pragma once

#include <QObject>

namespace platform {

// Turns the toolkit's application-state changes into the application-state
// notifications of the default notification centre: becoming active posts
// kApplicationWillBecomeActiveNotification, and becoming inactive or hidden
// posts kApplicationDidResignActiveNotification, once per change between
// active and not active. A window shown while none was visible counts as
// becoming active, focused or not: a window manager may never give it focus
// (focus-stealing prevention, another window kept in front), and the person
// still has the application in front of them. After that, the window system's
// focus decides. Hiding the last visible window counts as hidden even where
// the window system keeps the application active. Lives on the main thread;
// installs itself as an event filter of the application.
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
    // The window system's focus changed.
    void stateChanged(Qt::ApplicationState state);
    // A window was shown, hidden, minimised or restored.
    void visibilityChanged();
    void post(bool active);

    bool active_;
    bool hidden_;
};

}  // namespace platform
