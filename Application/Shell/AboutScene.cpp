/*
 * Supplies the widgets of the About scene: a cached loader for its SVG pictures, an image label
 * that turns presses, drags and double clicks into callbacks, a window variant with a close box,
 * and menu-bar titles that show a menu widget while held. Each Qt mouse event is routed into the
 * virtual pressed() and released() hooks, with the click count left by the press or double-click
 * event carried to the release. Window overrides both hooks so that a press in its close box is
 * held until the release, which hides it and calls didClose.
 */
#include "Application/Shell/AboutScene.h"

#include <QHash>
#include <QMouseEvent>

#include "Platform/AppKit/Bundle.h"

namespace scrivloom::about {

// The cache is a function-local static; a missing resource or a failed load stores an empty
// pixmap, so that name is never looked up again and always shows nothing.
QPixmap sceneImage(const QString& name) {
    static QHash<QString, QPixmap> images;
    const auto found = images.constFind(name);
    if (found != images.constEnd()) {
        return *found;
    }
    QPixmap image;
    if (const auto path =
            platform::Bundle::pathForResource(QStringLiteral("About/") + name, QStringLiteral("svg"))) {
        image.load(*path);
    }
    images.insert(name, image);
    return image;
}

// ----- Icon

Icon::Icon(QWidget* parent) : QLabel(parent) {
    // Each picture is stretched to the label's geometry rather than shown at its own size.
    setScaledContents(true);
}

void Icon::showImage(const QString& name) {
    shownImage_ = name;
    setPixmap(sceneImage(name));
}

void Icon::showImageForFlags() {
    const bool selected = isSelected();
    if (isOpen) {
        showImage(selected ? openSelectedImage : openImage);
    } else {
        showImage(selected ? selectedImage : normalImage);
    }
}

void Icon::setSelected(bool selected) {
    isSelected_ = selected;
    showImageForFlags();
}

// The scene point and the label's origin are kept together so a move can add the mouse's travel to
// the origin; every press reports selection as true.
void Icon::pressed(const QPoint& windowPoint, const QPoint&) {
    dragStartPoint = windowPoint;
    dragStartOrigin = pos();
    if (selectionDidChange) {
        selectionDidChange(this, true);
    }
}

void Icon::released(int clickCount) {
    if (clickCount == 2 && doubleClicked) {
        doubleClicked();
    }
}

// The count set here is what the next release hands to released().
void Icon::mousePressEvent(QMouseEvent* event) {
    clickCount_ = 1;
    pressed(event->scenePosition().toPoint(), event->position().toPoint());
}

// The second press of a double click: a press like the first one, and the
// release that follows counts as the second click.
void Icon::mouseDoubleClickEvent(QMouseEvent* event) {
    clickCount_ = 2;
    pressed(event->scenePosition().toPoint(), event->position().toPoint());
}

// A drag needs the icon selected and a recorded press; a press at (100,40) with origin (10,10),
// then a move to (130,50), places the icon at (40,20).
void Icon::mouseMoveEvent(QMouseEvent* event) {
    if (!isSelected() || !dragStartPoint || !dragStartOrigin) {
        return;
    }
    move(*dragStartOrigin + (event->scenePosition().toPoint() - *dragStartPoint));
}

// Resetting makes a release with no press before it report 0, which never fires doubleClicked.
void Icon::mouseReleaseEvent(QMouseEvent*) {
    released(clickCount_);
    clickCount_ = 0;
}

// ----- Window

Window::Window(QWidget* parent) : Icon(parent) {}

// Both bounds are inclusive, so (20,20) still counts as in the box.
bool Window::isInCloseBox(const QPoint& viewPoint) {
    return viewPoint.x() >= 0 && viewPoint.x() <= 20 && viewPoint.y() >= 0 && viewPoint.y() <= 20;
}

// The pressed close-box picture stays up until the release, wherever the mouse goes meanwhile.
void Window::pressed(const QPoint& windowPoint, const QPoint& viewPoint) {
    Icon::pressed(windowPoint, viewPoint);
    if (isInCloseBox(viewPoint)) {
        clickedCloseButton = true;
        showImage(QStringLiteral("window-close"));
    }
}

// Wherever the mouse is released: a press in the close box closes.
void Window::released(int clickCount) {
    Icon::released(clickCount);
    if (!clickedCloseButton) {
        return;
    }
    // The flag and the plain picture are reset before didClose, so the next showing starts
    // unpressed.
    hide();
    clickedCloseButton = false;
    showImage(QStringLiteral("window"));
    if (didClose) {
        didClose();
    }
}

// ----- MenuButton

bool MenuButton::isTracking = false;

MenuButton::MenuButton(const QString& title, QWidget* parent) : QLabel(title, parent) {
    setAlignment(Qt::AlignCenter);
}

// Raising puts the menu above any sibling shown after it; isTracking is static, shared by every
// title.
void MenuButton::mousePressEvent(QMouseEvent*) {
    if (theMenu) {
        theMenu->show();
        theMenu->raise();
    }
    isTracking = true;
}

void MenuButton::mouseMoveEvent(QMouseEvent*) {
    if (isTracking && theMenu) {
        theMenu->show();
    }
}

void MenuButton::mouseReleaseEvent(QMouseEvent*) {
    if (theMenu) {
        theMenu->hide();
    }
    isTracking = false;
}

}  // namespace scrivloom::about
