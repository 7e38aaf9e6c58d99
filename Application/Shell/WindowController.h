#pragma once

#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

#include "Application/Shell/EditorWindow.h"
#include "Application/Shell/ParagraphRearranging.h"
#include "Application/Shell/WindowSplitViewController.h"

class QAction;
class QToolBar;
class QToolButton;
class QWidgetAction;

namespace scrivloom {

class ActionRegistry;
class CommandRunner;
class GlobalSpinnerView;

// The main window: the editor split view as content, a toolbar the user
// arranges (which items it shows is kept under the toolbar's identifier), the
// busy indicator, and the window-level toggles (floating, link mode), the
// paragraph rearranging over the editor and the command history popover.
// Main thread only.
class WindowController : public QMainWindow, public EditorWindow {
    Q_OBJECT

public:
    // `runner` runs the application's commands (null: none run): the
    // rearranging waits for its run under way, and its runs wait while the
    // table covers the note. The toolbar's items perform the window's
    // actions of `actions` (null: they do nothing) and are greyed as those
    // are. Both outlive the window.
    WindowController(CommandRunner* runner, const ActionRegistry* actions, QWidget* parent = nullptr);
    ~WindowController() override;

    // The toolbar's identifier, also the settings key of its arrangement.
    const QString mainWindowToolbarIdentifier = QStringLiteral("MainWindowToolbar");

    // Puts `editorView` (whose editing interface is `editor`) first in the
    // split view and `infoPanel` last, then runs the window's load: the
    // editor is offered the editor's actions (offerEditorActions), the
    // toolbar is built and validated, and the info panel collapsed when
    // settings::hideSideBar() is set.
    void windowDidLoad(QWidget* editorView, NotePane* editor, QWidget* infoPanel);

    WindowSplitViewController* splitViewController() const { return split_; }
    NotePane* textEditorViewController() override;
    GlobalSpinnerView* spinner() const { return spinner_; }

    // Reading applies the setting settings::floatWindow() to the window (on top of
    // other windows or not); setting stores it and applies it.
    bool isWindowFloating();
    void setWindowFloating(bool floating);

    // ----- Actions (the application's registry runs them on the front
    // window, WindowActions.h; the toolbar sends them there)

    void toggleLinkMode();
    void toggleWindowFloat();
    void toggleInfoSidebar();
    void rearrangeText();
    void saveReorder();
    void cancelReorder();
    // Shows the history popover under `sender` when that is a toolbar button.
    void showHistory(QWidget* sender);
    bool isReorderingText() const { return isReorderingText_; }

    // ----- Toolbar

    // The identifiers shown, in order: the saved arrangement (unknown
    // identifiers dropped), or the default items when none is saved.
    QStringList toolbarItemIdentifiers() const;
    // Shows `identifiers` (allowed ones only) and keeps the arrangement.
    void setToolbarItemIdentifiers(const QStringList& identifiers);
    // The toolbar's action for `identifier`, or null when it is not shown.
    QAction* toolbarItem(const QString& identifier) const;
    // Brings images and tooltips in step with the settings and applies the
    // floating level. Whether an item can act is its action's to say.
    void validateToolbarItems();

    // The views this window shows on demand (installed by their parts).
    static WindowViewFactories& viewFactories();

    // Asked when the person closes the window (its close button, Alt+F4):
    // true hides it and keeps the application running (something can still
    // bring it back); false, or nothing installed, ends the application
    // through its quit route (ScrivloomApplication::requestQuit), whatever
    // other windows are open: they close with it. A quit under way closes
    // the window without asking.
    std::function<bool()> hidesWhenClosed;

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // Keeps the rearranging table over the whole editor as the editor's
    // size changes (the window resized, the info panel shown or hidden),
    // and cancels rearranging on Escape in the table.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool aRunIsUnderWay() const;
    void tellNoteCoverChanged();
    void buildToolbar();
    // Draws every item's image for the items' states and the palette's ink.
    void updateToolbarImages();
    void updateRearrangeImage();
    // Takes the table away and lets the editor's held changes through, after
    // `text` (the new order) when saving.
    void endReorder(const std::optional<QString>& text);
    void showToolbarMenu(const QPoint& position);

    CommandRunner* runner_ = nullptr;
    const ActionRegistry* actions_ = nullptr;
    WindowSplitViewController* split_ = nullptr;
    NotePane* editor_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    GlobalSpinnerView* spinner_ = nullptr;
    QWidgetAction* spinnerItem_ = nullptr;
    std::unique_ptr<ParagraphRearranging> reorderTextViewController_;
    bool isReorderingText_ = false;
    QPointer<QWidget> historyViewController_;
    QPointer<QWidget> historyPopover_;
};

}  // namespace scrivloom
