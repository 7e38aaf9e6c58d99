#include "Platform/AppKit/ApplicationControl.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QToolButton>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "Platform/AppKit/AppearanceStyle.h"

namespace platform::ApplicationControl {

namespace {

QPalette darkPalette() {
    QPalette palette;
    const QColor window(0x2b, 0x2b, 0x2b);
    const QColor base(0x1e, 0x1e, 0x1e);
    const QColor text(0xe6, 0xe6, 0xe6);
    const QColor disabled(0x80, 0x80, 0x80);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, window);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, disabled);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, window);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x2f, 0x65, 0xca));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x6c, 0xa8, 0xff));
    // The bevel and frame roles, which QPalette otherwise fills for a light
    // window: Mid frames the boxes of check boxes, and styles draw disabled
    // text over a shadow in Light, which would outshine the dimmed text.
    palette.setColor(QPalette::Light, QColor(0x4a, 0x4a, 0x4a));
    palette.setColor(QPalette::Midlight, QColor(0x3a, 0x3a, 0x3a));
    palette.setColor(QPalette::Mid, QColor(0x80, 0x80, 0x80));
    palette.setColor(QPalette::Dark, QColor(0x18, 0x18, 0x18));
    palette.setColor(QPalette::Shadow, QColor(0x0c, 0x0c, 0x0c));
    palette.setColor(QPalette::Disabled, QPalette::Light, window);
    palette.setColor(QPalette::Disabled, QPalette::Mid, QColor(0x5a, 0x5a, 0x5a));
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, disabled);
    }
    return palette;
}

}  // namespace

QList<QWidget*> orderedWindows() {
    QList<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isWindow()) {
            windows.append(widget);
        }
    }
    // Qt keeps no stacking order; the active window first, then visible
    // ones, then hidden ones, each group in creation order.
    std::stable_sort(windows.begin(), windows.end(), [](QWidget* left, QWidget* right) {
        const auto rank = [](QWidget* window) {
            if (window->isActiveWindow()) {
                return 0;
            }
            return window->isVisible() ? 1 : 2;
        };
        return rank(left) < rank(right);
    });
    return windows;
}

void setExactWindowTitle(QWidget* window, const QString& title) {
    window->setWindowTitle(title);
    // The platform appends the display name whenever it passes a title on,
    // the making of the native window included: so the native window is made
    // now and given the title again while the application has no display name.
    window->winId();
    const QString displayName = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QString());
    window->windowHandle()->setTitle(title);
    QGuiApplication::setApplicationDisplayName(displayName);
}

void hide() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isWindow() && window->isVisible()) {
            window->showMinimized();
        }
    }
}

void activateIgnoringOtherApps(QWidget* window) {
    if (window == nullptr) {
        return;
    }
    if (QWindow* native = window->windowHandle();
        native != nullptr && window->isHidden() && window->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        // Mapped again, a window the window manager placed is placed anew,
        // often elsewhere; the place it had becomes the program's own. (Moving
        // the widget to where it is does nothing.)
        native->setPosition(native->position());
    }
    if (window->isMinimized()) {
        window->showNormal();
    } else {
        window->show();
    }
    window->raise();
    window->activateWindow();
}

void shareApplicationShortcuts(QWidget& sheet, const QWidget* window) {
    if (window == nullptr) {
        return;
    }
    // The window's own actions, and those its menus show, which another
    // owner (the application's actions) may keep.
    QList<QAction*> actions = window->findChildren<QAction*>();
    for (const QMenu* menu : window->findChildren<QMenu*>()) {
        actions.append(menu->actions());
    }
    for (QAction* action : actions) {
        if (action->shortcutContext() == Qt::ApplicationShortcut && !sheet.actions().contains(action)) {
            sheet.addAction(action);
        }
    }
}

namespace {

// The desktop's own style and palette, taken before the first change.
struct SystemLook {
    QString style;
    QPalette palette;
};

const SystemLook& systemLook() {
    static const SystemLook look{QApplication::style()->name(), QApplication::palette()};
    return look;
}

// A menu bar takes the picture of its overflow button from the style once,
// when it makes the button, and keeps it through changes of style: the bars
// made before are given the current style's mark.
void renewOverflowMarks() {
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* bar = qobject_cast<QMenuBar*>(widget)) {
            if (auto* overflow = bar->findChild<QToolButton*>(QStringLiteral("qt_menubar_ext_button"))) {
                overflow->setIcon(
                    bar->style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, bar));
            }
        }
    }
}

}  // namespace

void setAppearance(Appearance appearance) {
    systemLook();
    // Fusion draws every widget from the palette, so both palettes look whole.
    QApplication::setStyle(new AppearanceStyle);
    QApplication::setPalette(paletteOf(appearance));
    renewOverflowMarks();
}

void followSystemAppearance() {
    const SystemLook& look = systemLook();
    QApplication::setStyle(QStyleFactory::create(look.style));
    QApplication::setPalette(look.palette);
    renewOverflowMarks();
}

QPalette paletteOf(Appearance appearance) {
    return appearance == Appearance::Dark ? darkPalette() : QApplication::style()->standardPalette();
}

Appearance currentAppearance() {
    const QPalette palette = QApplication::palette();
    return palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness()
               ? Appearance::Dark
               : Appearance::Light;
}

}  // namespace platform::ApplicationControl
