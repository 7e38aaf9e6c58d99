/*
 * Builds the About window's make-believe desktop in code, wires its icons and menus, and plays a
 * timed start-up over it. The first showWindow loads the scene: buildScene creates every widget at
 * a fixed place, setUpScene gives the icons their picture names and callbacks, and
 * scheduleBootSteps queues the start-up pictures on the main queue. Icon presses come back through
 * selectIcon, which restacks and reselects; the disk's double click and the window's close box
 * drive openDisk and closeDisk. Every callback reaches the controller through a QPointer, so one
 * arriving after the controller is destroyed does nothing.
 */
#include "Application/Shell/AboutWindowController.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <algorithm>
#include <functional>

#include "Application/Shell/ApplicationVersion.h"
#include "Platform/AppKit/ApplicationControl.h"
#include "Platform/Foundation/Dispatch.h"

namespace scrivloom {

namespace {

// The window is this scene plus the version strip below it: 480 by 344.
constexpr int kSceneWidth = 480;
constexpr int kSceneHeight = 320;
constexpr int kMenuBarHeight = 20;
constexpr int kIconSize = 64;
// It only has to exceed the positions 0 to n-1 that selectIcon hands the other icons, so the
// pressed one sorts last.
constexpr int kSelectedTag = 500;
constexpr int kVersionStripHeight = 24;

// A menu picture: a white box with its items, shown under its title.
QWidget* menuPicture(QWidget* parent, int x, const QStringList& items) {
    // adjustSize must come before width() is read; the x is then clamped so the picture ends at
    // the scene's right edge, e.g. a 60-wide menu under the title at 450 moves to 420, and the y
    // of 19 overlaps the menu bar's bottom border.
    auto* menu = new QLabel(items.join(u'\n'), parent);
    menu->setStyleSheet(QStringLiteral(
        "QLabel { background: white; color: black; border: 1px solid black; padding: 3px 12px 3px 8px; }"));
    menu->adjustSize();
    menu->move(std::min(x, kSceneWidth - menu->width()), kMenuBarHeight - 1);
    menu->hide();
    return menu;
}

}  // namespace

AboutWindowController::AboutWindowController(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("About Scrivloom"));
}

// loaded_ guards the scene so widgets and start-up steps are made once; centring comes after
// show() so the frame read is the shown one, and with no primary screen the window stays where it
// is.
void AboutWindowController::showWindow() {
    if (!loaded_) {
        windowDidLoad();
    }
    show();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    platform::ApplicationControl::activateIgnoringOtherApps(this);
}

// setUpScene needs the widgets buildScene makes, and the steps need both.
void AboutWindowController::windowDidLoad() {
    loaded_ = true;
    buildScene();
    setUpScene();
    scheduleBootSteps();
}

// What an interface file would hold: every view, where it sits, which start
// hidden. The screen is dark until the first step.
void AboutWindowController::buildScene() {
    setFixedSize(kSceneWidth, kSceneHeight + kVersionStripHeight);
    containerView = new QWidget(this);
    containerView->setGeometry(0, 0, kSceneWidth, kSceneHeight);

    desktopImageView = new about::Icon(containerView);
    desktopImageView->setGeometry(0, 0, kSceneWidth, kSceneHeight);

    // Icons are placed relative to this container below the menu bar, so the trash's y of 224 is
    // 320 minus 20, 64 and 12.
    iconContainerView = new QWidget(containerView);
    iconContainerView->setGeometry(0, kMenuBarHeight, kSceneWidth, kSceneHeight - kMenuBarHeight);
    hdImageView = new about::Icon(iconContainerView);
    hdImageView->setGeometry(kSceneWidth - kIconSize - 16, 12, kIconSize, kIconSize);
    diskImageView = new about::Icon(iconContainerView);
    diskImageView->setGeometry(kSceneWidth - kIconSize - 16, 92, kIconSize, kIconSize);
    trashImageView = new about::Icon(iconContainerView);
    trashImageView->setGeometry(kSceneWidth - kIconSize - 16, kSceneHeight - kMenuBarHeight - kIconSize - 12,
                                kIconSize, kIconSize);
    windowImageView = new about::Window(iconContainerView);
    windowImageView->setGeometry(60, 50, 300, 180);
    windowImageView->showImage(QStringLiteral("window"));
    // The icons appear through the start-up steps and the window only when the disk opens.
    for (QWidget* view :
         std::initializer_list<QWidget*>{hdImageView, diskImageView, trashImageView, windowImageView}) {
        view->hide();
    }

    // Made after the icon container, so as a later sibling it stacks above the icons.
    menubarImageView = new about::Icon(containerView);
    menubarImageView->setGeometry(0, 0, kSceneWidth, kMenuBarHeight);
    menubarImageView->setStyleSheet(QStringLiteral("background: white; border-bottom: 1px solid black;"));
    menubarImageView->hide();

    struct Title {
        about::MenuButton** button;
        QWidget** menu;
        QString title;
        int x;
        int width;
        QStringList items;
    };
    // Each row gives the member addresses the loop fills, the title, its x and width in the bar,
    // and the menu's lines.
    const Title titles[] = {
        {&appleMenuButton, &appleMenu, QStringLiteral("\u2736"), 8, 22, {"About Scrivloom\u2026", "Notes"}},
        {&fileMenuButton, &fileMenu, QStringLiteral("File"), 34, 36, {"New Note", "Open\u2026", "Close"}},
        {&editMenuButton, &editMenu, QStringLiteral("Edit"), 72, 36, {"Undo", "Cut", "Copy", "Paste"}},
        {&viewMenuButton, &viewMenu, QStringLiteral("View"), 110, 40, {"by Icon", "by Name", "by Date"}},
        {&labelMenuButton, &labelMenu, QStringLiteral("Label"), 152, 44, {"None", "Essential", "Hot"}},
        {&specialMenuButton,
         &specialMenu,
         QStringLiteral("Special"),
         198,
         56,
         {"Clean Up", "Empty Trash", "Restart"}},
        {&balloonMenuButton, &balloonMenu, QStringLiteral("?"), kSceneWidth - 56, 22, {"Show Balloons"}},
        {&appsMenuButton, &appsMenu, QStringLiteral("\u25a3"), kSceneWidth - 30, 24, {"Scrivloom"}},
    };
    // Titles are children of the menu bar, so they stay hidden with it until its step; the menus
    // belong to the container so the 20-high bar does not clip them.
    for (const Title& title : titles) {
        *title.button = new about::MenuButton(title.title, menubarImageView);
        (*title.button)->setGeometry(title.x, 0, title.width, kMenuBarHeight);
        (*title.button)
            ->setStyleSheet(QStringLiteral("background: transparent; border: none; color: black;"));
        *title.menu = menuPicture(containerView, title.x, title.items);
    }

    // Below the scene, so that no step of it ever covers the version.
    versionLabel = new QLabel(QStringLiteral("Scrivloom ") + applicationVersion(), this);
    versionLabel->setObjectName(QStringLiteral("versionLabel"));
    versionLabel->setGeometry(0, kSceneHeight, kSceneWidth, kVersionStripHeight);
    versionLabel->setAlignment(Qt::AlignCenter);
    versionLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    versionLabel->setStyleSheet(QStringLiteral("QLabel { color: #c8c8c8; background: transparent; }"));
}

void AboutWindowController::setUpScene() {
    // Auto-fill with a black window colour is what keeps the screen dark before the boot picture.
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    QPointer<AboutWindowController> weakSelf(this);
    const auto select = [weakSelf](about::Icon* icon, bool) {
        if (weakSelf) {
            weakSelf->selectIcon(icon);
        }
    };
    trashImageView->normalImage = QStringLiteral("trash");
    trashImageView->selectedImage = QStringLiteral("trash-selected");
    trashImageView->selectionDidChange = select;
    hdImageView->normalImage = QStringLiteral("hd");
    hdImageView->selectedImage = QStringLiteral("hd-selected");
    hdImageView->selectionDidChange = select;
    diskImageView->normalImage = QStringLiteral("disk");
    diskImageView->selectedImage = QStringLiteral("disk-selected");
    diskImageView->openImage = QStringLiteral("disk-open");
    diskImageView->openSelectedImage = QStringLiteral("disk-open-selected");
    diskImageView->selectionDidChange = select;
    diskImageView->doubleClicked = [weakSelf] {
        if (weakSelf) {
            weakSelf->openDisk();
        }
    };
    // Both names are the same picture, and no selectionDidChange is set here, so pressing the
    // window never calls selectIcon or changes its picture.
    windowImageView->normalImage = QStringLiteral("window");
    windowImageView->selectedImage = QStringLiteral("window");
    windowImageView->didClose = [weakSelf] {
        if (weakSelf) {
            weakSelf->closeDisk();
        }
    };
    // Its activation goes to closeFrontWindow rather than closing the About window directly.
    auto* close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &AboutWindowController::closeFrontWindow);
    const std::pair<about::MenuButton*, QWidget*> menus[] = {
        {appleMenuButton, appleMenu},     {fileMenuButton, fileMenu},   {editMenuButton, editMenu},
        {viewMenuButton, viewMenu},       {labelMenuButton, labelMenu}, {specialMenuButton, specialMenu},
        {balloonMenuButton, balloonMenu}, {appsMenuButton, appsMenu}};
    for (const auto& [button, menu] : menus) {
        button->theMenu = menu;
    }
}

// Each delay counts from this call, not from a showing; the QPointer only guards against
// destruction, so a hidden window keeps receiving its steps and shows where the start-up has got
// to when reopened.
void AboutWindowController::scheduleBootSteps() {
    QPointer<AboutWindowController> weakSelf(this);
    const auto step = [weakSelf](double after, std::function<void(AboutWindowController&)> work) {
        platform::Dispatch::main().asyncAfter(after, [weakSelf, work] {
            if (weakSelf) {
                work(*weakSelf);
            }
        });
    };
    step(kBootAt,
         [](AboutWindowController& about) { about.desktopImageView->showImage(QStringLiteral("boot")); });
    step(kWelcomeAt,
         [](AboutWindowController& about) { about.desktopImageView->showImage(QStringLiteral("welcome")); });
    step(kDesktopAt,
         [](AboutWindowController& about) { about.desktopImageView->showImage(QStringLiteral("desktop")); });
    step(kMenuBarAt, [](AboutWindowController& about) { about.menubarImageView->show(); });
    // Only the picture changes here; the icon's selected flag stays false, so the step at
    // kHardDiskDeselectedAt just puts back the plain picture.
    step(kHardDiskAt, [](AboutWindowController& about) {
        about.hdImageView->showImage(QStringLiteral("hd-selected"));
        about.hdImageView->show();
    });
    step(kHardDiskDeselectedAt,
         [](AboutWindowController& about) { about.hdImageView->showImage(QStringLiteral("hd")); });
    step(kDiskAndTrashAt, [](AboutWindowController& about) {
        // The disk and trash show whatever their flags call for, normally their plain pictures
        // since they could not be pressed while hidden.
        about.diskImageView->showImageForFlags();
        about.diskImageView->show();
        about.trashImageView->showImageForFlags();
        about.trashImageView->show();
    });
}

// The children are first sorted by their current tags and renumbered 0 to n-1 in that order, which
// keeps the stacking they had; with hd 500, disk 1, trash 2 and window 3, pressing trash gives
// disk 0, trash 1, window 2 and hd 3, then trash 500. Raising in the final order leaves disk,
// window, hd, trash from bottom to top. Window accepts the tag but ignores setSelected.
void AboutWindowController::selectIcon(about::Icon* icon) {
    std::vector<QWidget*> views;
    for (QObject* child : iconContainerView->children()) {
        if (auto* view = qobject_cast<QWidget*>(child)) {
            views.push_back(view);
        }
    }
    const auto tagOf = [](QWidget* view) {
        const auto* asIcon = qobject_cast<about::Icon*>(view);
        return asIcon != nullptr ? asIcon->tag : 0;
    };
    std::stable_sort(views.begin(), views.end(),
                     [&tagOf](QWidget* left, QWidget* right) { return tagOf(left) < tagOf(right); });
    for (std::size_t position = 0; position < views.size(); ++position) {
        if (auto* asIcon = qobject_cast<about::Icon*>(views[position])) {
            asIcon->tag = static_cast<int>(position);
            asIcon->setSelected(false);
        }
    }
    icon->tag = kSelectedTag;
    icon->setSelected(true);
    // Stacked by tag, ascending: the pressed icon on top, the others in the
    // order they had.
    std::stable_sort(views.begin(), views.end(), [&tagOf](QWidget* left, QWidget* right) {
        const bool bothIcons = qobject_cast<about::Icon*>(left) && qobject_cast<about::Icon*>(right);
        return bothIcons && tagOf(left) < tagOf(right);
    });
    for (QWidget* view : views) {
        view->raise();
    }
}

void AboutWindowController::openDisk() {
    diskImageView->isOpen = true;
    diskImageView->showImageForFlags();
    windowImageView->show();
}

// The window's visibility is left to the caller; Window::released has already hidden itself before
// didClose arrives here.
void AboutWindowController::closeDisk() {
    diskImageView->isOpen = false;
    diskImageView->showImageForFlags();
}

void AboutWindowController::closeWindow() {
    windowImageView->hide();
    closeDisk();
}

void AboutWindowController::closeFrontWindow() {
    // The scene's own window is in front of the desktop it sits on, so it
    // closes first, as a window of that desktop would.
    if (!windowImageView->isHidden()) {
        closeWindow();
    } else {
        close();
    }
}

// Other keys go on to QWidget's handling.
void AboutWindowController::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace scrivloom
