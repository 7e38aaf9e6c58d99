/*
 * Keeps two cached flags, active_ and hidden_, seeded at construction. Focus changes arrive
 * through stateChanged. Show, hide and window-state events arrive through the event filter, which
 * defers visibilityChanged to the event loop. Both paths end in post, which posts only when the
 * active value differs from the cached one.
 */
#include "Platform/AppKit/ApplicationStateNotifier.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>

#include "Platform/Foundation/ApplicationNotifications.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace platform {

ApplicationStateNotifier::ApplicationStateNotifier(QObject* parent)
    : QObject(parent), active_(isActive()), hidden_(isHidden()) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &ApplicationStateNotifier::stateChanged);
    qApp->installEventFilter(this);
}

ApplicationStateNotifier::~ApplicationStateNotifier() {
    qApp->removeEventFilter(this);
}

bool ApplicationStateNotifier::isHidden() {
    const auto windows = QApplication::topLevelWidgets();
    // A minimised window counts as not visible, and no windows at all gives true.
    return std::none_of(windows.begin(), windows.end(),
                        [](const QWidget* window) { return window->isVisible() && !window->isMinimized(); });
}

bool ApplicationStateNotifier::isActive() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive && !isHidden();
}

bool ApplicationStateNotifier::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // Each such event queues its own call; a burst queues several, and every call after the first
    // finds hidden unchanged and returns.
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        // Asked once the window's change is complete, not while it is under way.
        QMetaObject::invokeMethod(this, &ApplicationStateNotifier::visibilityChanged, Qt::QueuedConnection);
    }
    // Returning false lets every event go on to its target.
    return false;
}

void ApplicationStateNotifier::stateChanged(Qt::ApplicationState state) {
    post(state == Qt::ApplicationActive && !isHidden());
}

void ApplicationStateNotifier::visibilityChanged() {
    const bool hidden = isHidden();
    // Only changes of hidden pass. A window shown while another is visible posts nothing here, and
    // stateChanged decides.
    if (hidden == hidden_) {
        return;
    }
    hidden_ = hidden;
    post(!hidden);
}

void ApplicationStateNotifier::post(bool active) {
    if (active == active_) {
        return;
    }
    active_ = active;
    NotificationCenter::defaultCenter().post(
        active ? kApplicationWillBecomeActiveNotification : kApplicationDidResignActiveNotification, qApp);
}

}  // namespace platform
