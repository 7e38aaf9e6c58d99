#pragma once

#include <QLabel>
#include <QPointer>
#include <QWidget>

#include "Application/Shell/AboutScene.h"

namespace scrivloom {

// The About window: a small make-believe desktop computer that boots, shows
// a welcome picture, then a desktop with a menu bar, a hard-disk icon, a
// disk icon and a trash icon. Icons can be selected and dragged, the disk
// opens a window when double-clicked, the window closes from its close box,
// and the menu titles show their menu while held. Made with the application's
// windows and kept; its window loads at the first showing, so the start-up
// plays once per process. The version of this build sits in a strip under
// the scene. Main thread only.
class AboutWindowController : public QWidget {
    Q_OBJECT

public:
    explicit AboutWindowController(QWidget* parent = nullptr);

    // Loads the window on first use, then shows it centred and in front.
    void showWindow();
    bool isWindowLoaded() const { return loaded_; }

    // The start-up steps: seconds after the window loaded, each once.
    static constexpr double kBootAt = 1.5;
    static constexpr double kWelcomeAt = 3.0;
    static constexpr double kDesktopAt = 10.0;
    static constexpr double kMenuBarAt = 11.0;
    static constexpr double kHardDiskAt = 11.5;
    static constexpr double kHardDiskDeselectedAt = 13.0;
    static constexpr double kDiskAndTrashAt = 13.5;

    // ----- The scene (null until the window loaded)
    QWidget* containerView = nullptr;
    about::Icon* desktopImageView = nullptr;
    about::Icon* menubarImageView = nullptr;
    QWidget* iconContainerView = nullptr;
    about::Icon* hdImageView = nullptr;
    about::Icon* diskImageView = nullptr;
    about::Icon* trashImageView = nullptr;
    about::Window* windowImageView = nullptr;
    about::MenuButton* appleMenuButton = nullptr;
    QWidget* appleMenu = nullptr;
    about::MenuButton* fileMenuButton = nullptr;
    QWidget* fileMenu = nullptr;
    about::MenuButton* editMenuButton = nullptr;
    QWidget* editMenu = nullptr;
    about::MenuButton* viewMenuButton = nullptr;
    QWidget* viewMenu = nullptr;
    about::MenuButton* labelMenuButton = nullptr;
    QWidget* labelMenu = nullptr;
    about::MenuButton* specialMenuButton = nullptr;
    QWidget* specialMenu = nullptr;
    about::MenuButton* balloonMenuButton = nullptr;
    QWidget* balloonMenu = nullptr;
    about::MenuButton* appsMenuButton = nullptr;
    QWidget* appsMenu = nullptr;
    // "Scrivloom" and the version, as --version prints them; selectable, so
    // that it can be copied into a report.
    QLabel* versionLabel = nullptr;

    // The pressed icon goes on top with the tag 500 and is the one selected;
    // the other icons are numbered by their order and deselected.
    void selectIcon(about::Icon* icon);
    // Hides the disk's window and closes the disk.
    void closeWindow();

protected:
    // Escape closes the About window, as it does a dialog.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The Close key (Ctrl+W) closes the front window: the disk's window
    // while the scene shows it, else the About window itself.
    void closeFrontWindow();
    void windowDidLoad();
    void buildScene();
    void setUpScene();
    void scheduleBootSteps();
    void openDisk();
    void closeDisk();

    bool loaded_ = false;
};

}  // namespace scrivloom
