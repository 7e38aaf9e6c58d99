#include "Platform/AppKit/ApplicationStateNotifier.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QWidget>
#include <algorithm>

#include "Platform/Foundation/ApplicationNotifications.h"
#include "Platform/Foundation/NotificationCenter.h"

namespace platform {

ApplicationStateNotifier::ApplicationStateNotifier(QObject* parent) : QObject(parent), active_(isActive()) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ApplicationStateNotifier::update);
    qApp->installEventFilter(this);
}

ApplicationStateNotifier::~ApplicationStateNotifier() {
    qApp->removeEventFilter(this);
}

bool ApplicationStateNotifier::isHidden() {
    const auto windows = QApplication::topLevelWidgets();
    return std::none_of(windows.begin(), windows.end(),
                        [](const QWidget* window) { return window->isVisible() && !window->isMinimized(); });
}

bool ApplicationStateNotifier::isActive() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive && !isHidden();
}

bool ApplicationStateNotifier::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange) &&
        watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
        // Asked once the window's change is complete, not while it is under way.
        QMetaObject::invokeMethod(this, &ApplicationStateNotifier::update, Qt::QueuedConnection);
    }
    return false;
}

void ApplicationStateNotifier::update() {
    const bool active = isActive();
    if (active == active_) {
        return;
    }
    active_ = active;
    NotificationCenter::defaultCenter().post(
        active ? kApplicationWillBecomeActiveNotification : kApplicationDidResignActiveNotification, qApp);
}

}  // namespace platform
