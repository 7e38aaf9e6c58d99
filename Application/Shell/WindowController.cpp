/*
 * The main window of the application. It holds a split view with the note's editor and an info
 * panel, and it builds its toolbar from an identifier list stored in the settings. Each toolbar
 * item runs an action from the registry by its selector, is greyed when that action is, and shows
 * the action's refusal as its tooltip. The window also lays the paragraph-rearranging table over
 * the editor. While the table is shown, the editor holds its changes and the runner is told that
 * the note is covered. Both settings::linkMode and settings::floatWindow, and the
 * isReorderingText_ flag, decide the toolbar's images and tooltips. windowDidLoad must run before
 * the toolbar exists and before the editor is reported.
 */
#include "Application/Shell/WindowController.h"

#include <QAction>
#include <QCloseEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "Application/Commands/Settings.h"
#include "Application/Editor/Note.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/CommandRunner.h"
#include "Application/Shell/EditorActions.h"
#include "Application/Shell/GlobalSpinnerView.h"
#include "Application/Shell/PopupPlacement.h"
#include "Application/Shell/ScrivloomApplication.h"
#include "Application/Shell/Selectors.h"
#include "Application/Shell/ToolbarIdentifiers.h"
#include "Application/Shell/ToolbarImages.h"

namespace scrivloom {

namespace {

// Describes how one toolbar item looks and which registry action it runs. label is the button's
// text, and paletteLabel serves both as What's This and as the toolbar menu's choice. A null
// toolTip leaves the tooltip to validateToolbarItems or to the split view.
struct ItemLook {
    const char* label;
    const char* paletteLabel;
    const char* toolTip;
    const char* selector;
};

// Keyed by toolbar identifier and built on the first call. The spaces and the separator have no
// entry here, so buildToolbar handles them before it looks an identifier up. at() throws
// std::out_of_range for any other identifier with no entry.
const std::map<QString, ItemLook>& itemLooks() {
    static const std::map<QString, ItemLook> looks = {
        {ToolbarIdentifiers::links(), {"Link Mode", "Toggle Link Mode", nullptr, selectors::kToggleLinkMode}},
        {ToolbarIdentifiers::floatWindow(),
         {"Float Window", "Toggle Floating Window", "Toggle Floating Window", selectors::kToggleWindowFloat}},
        {ToolbarIdentifiers::infoSidebar(),
         {"Info Panel", "Show/Hide Info", nullptr, selectors::kToggleInfoSidebar}},
        {ToolbarIdentifiers::rearrange(),
         {"Rearrange Text", "Rearrange Text", "Rearrange Text", selectors::kRearrangeText}},
        {ToolbarIdentifiers::history(),
         {"Command History", "Command History", "Command History", selectors::kShowHistory}},
    };
    return looks;
}

}  // namespace

// One set of factories serves every window, and it is only read here. While a factory is empty,
// rearrangeText and showHistory return without doing anything.
WindowViewFactories& WindowController::viewFactories() {
    static WindowViewFactories factories;
    return factories;
}

WindowController::WindowController(CommandRunner* runner, const ActionRegistry* actions, QWidget* parent)
    : QMainWindow(parent), runner_(runner), actions_(actions) {
    setWindowTitle(QStringLiteral("Scrivloom"));
    resize(960, 640);
    // The split view becomes the central widget now, but the editor and the info panel go into it
    // only in windowDidLoad. Until then, textEditorViewController answers null.
    split_ = new WindowSplitViewController(this);
    setCentralWidget(split_);
    spinner_ = new GlobalSpinnerView(this);
    // One action carries the indicator across rebuilds of the toolbar, so
    // the indicator itself is made (and registered) once.
    spinnerItem_ = new QWidgetAction(this);
    spinnerItem_->setDefaultWidget(spinner_);
}

WindowController::~WindowController() = default;

// A run under way writes its result into the note when it ends: the
// rearranging table must not cover the note meanwhile, or saving the new
// order would write over that result (or the result over the new order).
bool WindowController::aRunIsUnderWay() const {
    return runner_ != nullptr && runner_->isRunPending();
}

// The runs wait while the table covers the note.
void WindowController::tellNoteCoverChanged() {
    if (runner_ != nullptr) {
        runner_->noteCoverChanged();
    }
}

// Until this runs, no toolbar exists and toolbarItem answers null, so toggleLinkMode and
// toggleWindowFloat return early.
void WindowController::windowDidLoad(QWidget* editorView, NotePane* editor, QWidget* infoPanel) {
    editor_ = editor;
    split_->setItems(editorView, infoPanel);
    if (actions_ != nullptr && editor != nullptr) {
        offerEditorActions(*actions_, *this, *editor);
    }
    buildToolbar();
    // Collapsed first, so that the items' tooltips describe the panel as shown.
    split_->setInfoCollapsed(settings::hideSideBar().get());
    validateToolbarItems();
}

// The editor is reported only while the split view has a detail item, so callers get null before
// windowDidLoad.
NotePane* WindowController::textEditorViewController() {
    return split_->detailItem() != nullptr ? editor_ : nullptr;
}

// Reads the setting and also brings the window's stay-on-top flag into line with it. For example,
// with the setting true and the flag off, the flag is set and the window is shown again if it was
// visible. Every validateToolbarItems call goes through here for this reason.
bool WindowController::isWindowFloating() {
    const bool floating = settings::floatWindow().get();
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) != floating) {
        const bool wasVisible = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, floating);
        // Changing a window flag hides the window on most platforms.
        if (wasVisible) {
            show();
        }
    }
    return floating;
}

// Stores the setting first, then lets isWindowFloating apply it to the window.
void WindowController::setWindowFloating(bool floating) {
    settings::floatWindow().set(floating);
    isWindowFloating();
}

// Acts only while the toolbar shows the link item; otherwise it returns before the setting is
// touched.
void WindowController::toggleLinkMode() {
    QAction* item = toolbarItem(ToolbarIdentifiers::links());
    if (item == nullptr) {
        return;
    }
    // Flips the stored setting, then redraws the highlighting so that links show or go at once.
    const bool linkMode = !settings::linkMode().get();
    settings::linkMode().set(linkMode);
    updateToolbarImages();
    if (NotePane* editor = textEditorViewController()) {
        editor->refreshHighlighting();
    }
    validateToolbarItems();
}

void WindowController::toggleWindowFloat() {
    QAction* item = toolbarItem(ToolbarIdentifiers::floatWindow());
    if (item == nullptr) {
        return;
    }
    // Reads the current state through isWindowFloating, which also syncs the flag, and inverts it:
    // floating true leads to setWindowFloating(false).
    const bool floating = !isWindowFloating();
    setWindowFloating(floating);
    updateToolbarImages();
    validateToolbarItems();
}

void WindowController::toggleInfoSidebar() {
    split_->toggleInfoSidebar();
    validateToolbarItems();
}

// The same button starts rearranging and, pressed again, saves the new order.
void WindowController::rearrangeText() {
    if (isReorderingText_) {
        saveReorder();
        return;
    }
    NotePane* editor = textEditorViewController();
    // Refused while a run is pending, the same rule that the registry's enabledIn for this action
    // applies.
    if (editor == nullptr || aRunIsUnderWay()) {
        return;
    }
    // The table is made once through the factory and then kept. Its view gets this filter so that
    // Escape reaches eventFilter.
    if (!reorderTextViewController_) {
        auto& make = viewFactories().makeReorderTextViewController;
        if (!make) {
            return;
        }
        reorderTextViewController_ = make();
        reorderTextViewController_->view()->installEventFilter(this);
    }
    // Each start takes the note's current text, so paragraphs left from an earlier cancelled
    // rearranging are replaced.
    reorderTextViewController_->setParagraphs(splitParagraphs(editor->note().text()));
    // The table covers the editor exactly, edge to edge.
    QWidget* table = reorderTextViewController_->view();
    QWidget* editorView = split_->detailItem();
    table->setParent(editorView);
    table->setGeometry(editorView->rect());
    // The editor view is watched too, so that eventFilter keeps the table over it when it is
    // resized.
    editorView->installEventFilter(this);
    table->show();
    table->raise();
    table->setFocus();
    reorderTextViewController_->reloadData();
    // What would change the note under the table waits until it is gone,
    // so that saving the new order does not write over it.
    editor->holdChanges();
    // Set before the images and tooltips are redrawn, because updateRearrangeImage and
    // validateToolbarItems read it.
    isReorderingText_ = true;
    tellNoteCoverChanged();
    updateRearrangeImage();
    validateToolbarItems();
}

// The paragraphs are joined with an empty separator, so the new text is their own characters in
// the new order. Without an editor or a table, nothing happens.
void WindowController::saveReorder() {
    NotePane* editor = textEditorViewController();
    if (editor == nullptr || !reorderTextViewController_) {
        return;
    }
    endReorder(reorderTextViewController_->paragraphs().join(QString()));
}

void WindowController::cancelReorder() {
    endReorder(std::nullopt);
}

// Ends both save and cancel. A text replaces the note as the held changes are released, and
// nullopt keeps the note as it was. It can be called when not rearranging: the table is hidden and
// the images redrawn, but the editor and the runner are not told.
void WindowController::endReorder(const std::optional<QString>& text) {
    if (reorderTextViewController_) {
        reorderTextViewController_->view()->hide();
    }
    if (QWidget* editorView = split_->detailItem()) {
        editorView->removeEventFilter(this);
    }
    // Captured before the flag is cleared, so the runner hears of a cover change only when there
    // was one.
    const bool wasReordering = isReorderingText_;
    if (wasReordering) {
        if (NotePane* editor = textEditorViewController()) {
            editor->releaseHeldChanges(text);
        }
    }
    isReorderingText_ = false;
    if (wasReordering) {
        tellNoteCoverChanged();
    }
    updateRearrangeImage();
    validateToolbarItems();
}

// Needs the toolbar's button as sender to place the popup next to it. A sender that is not a
// QToolButton makes the call return without showing anything.
void WindowController::showHistory(QWidget* sender) {
    auto* button = qobject_cast<QToolButton*>(sender);
    if (button == nullptr || isReorderingText_) {
        return;
    }
    if (!historyViewController_) {
        auto& make = viewFactories().makeHistoryViewController;
        if (!make) {
            return;
        }
        historyViewController_ = make();
    }
    if (!historyPopover_) {
        // A popup closes by itself when the user clicks outside it.
        historyPopover_ = new QWidget(this, Qt::Popup);
        auto* layout = new QVBoxLayout(historyPopover_);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // The list is put into the popup only when it has another parent or none, so repeated shows do
    // not add it again.
    if (historyViewController_->parentWidget() != historyPopover_) {
        historyPopover_->layout()->addWidget(historyViewController_);
    }
    // The list fills its rows as it is shown, and only then knows its width.
    historyPopover_->show();
    placePopup(*historyPopover_, *button);
}

// A missing or non-array stored value gives the defaults. A stored array drops non-strings and
// identifiers that are not allowed, so an empty stored array gives an empty toolbar, not the
// defaults.
QStringList WindowController::toolbarItemIdentifiers() const {
    const auto stored = settings::toolbarConfiguration(mainWindowToolbarIdentifier.toStdString()).object();
    const auto* list = stored ? stored->get<platform::PlistArray>() : nullptr;
    if (list == nullptr) {
        return ToolbarIdentifiers::defaults();
    }
    QStringList identifiers;
    for (const auto& value : *list) {
        if (const auto* text = value.get<std::string>()) {
            const QString identifier = QString::fromStdString(*text);
            if (ToolbarIdentifiers::allowed().contains(identifier)) {
                identifiers.append(identifier);
            }
        }
    }
    return identifiers;
}

// Only allowed identifiers are stored, in the given order. The toolbar is then rebuilt at once
// from the new list.
void WindowController::setToolbarItemIdentifiers(const QStringList& identifiers) {
    platform::PlistArray stored;
    for (const QString& identifier : identifiers) {
        if (ToolbarIdentifiers::allowed().contains(identifier)) {
            stored.emplace_back(identifier.toStdString());
        }
    }
    settings::toolbarConfiguration(mainWindowToolbarIdentifier.toStdString())
        .set(platform::PlistValue(std::move(stored)));
    buildToolbar();
    validateToolbarItems();
}

// Finds an item by the object name that buildToolbar gave it. Spaces and the separator carry their
// identifiers too, so any shown identifier is found.
QAction* WindowController::toolbarItem(const QString& identifier) const {
    if (toolbar_ == nullptr) {
        return nullptr;
    }
    for (QAction* action : toolbar_->actions()) {
        if (action->objectName() == identifier) {
            return action;
        }
    }
    return nullptr;
}

void WindowController::buildToolbar() {
    if (toolbar_ == nullptr) {
        toolbar_ = addToolBar(QStringLiteral("Toolbar"));
        // The same identifier names the stored configuration that toolbarItemIdentifiers reads.
        toolbar_->setObjectName(mainWindowToolbarIdentifier);
        toolbar_->setMovable(false);
        toolbar_->setToolButtonStyle(Qt::ToolButtonIconOnly);
        toolbar_->setIconSize(QSize(22, 22));
        toolbar_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(toolbar_, &QToolBar::customContextMenuRequested, this, &WindowController::showToolbarMenu);
    }
    // Every item is removed on each rebuild. All but the spinner's action are deleted; that action
    // belongs to the window and is added back at the end.
    for (QAction* item : toolbar_->actions()) {
        toolbar_->removeAction(item);
        if (item != spinnerItem_) {
            item->deleteLater();
        }
    }
    // Spaces and the separator have no action behind them and are handled before itemLooks is
    // consulted.
    for (const QString& identifier : toolbarItemIdentifiers()) {
        if (identifier == ToolbarIdentifiers::flexibleSpace()) {
            auto* space = new QWidget(toolbar_);
            space->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            toolbar_->addWidget(space)->setObjectName(identifier);
            continue;
        }
        if (identifier == ToolbarIdentifiers::space()) {
            auto* space = new QWidget(toolbar_);
            space->setFixedWidth(16);
            toolbar_->addWidget(space)->setObjectName(identifier);
            continue;
        }
        if (identifier == ToolbarIdentifiers::sidebarTrackingSeparator()) {
            toolbar_->addSeparator()->setObjectName(identifier);
            continue;
        }
        const ItemLook& look = itemLooks().at(identifier);
        auto* item = new QAction(tr(look.label), toolbar_);
        item->setObjectName(identifier);
        item->setIconText(tr(look.label));
        item->setWhatsThis(tr(look.paletteLabel));
        if (look.toolTip != nullptr) {
            item->setToolTip(tr(look.toolTip));
        }
        const std::string selector = look.selector;
        toolbar_->addAction(item);
        QWidget* button = toolbar_->widgetForAction(item);
        // The button is passed as sender because showHistory needs it to place its popup.
        connect(item, &QAction::triggered, this, [this, selector, button] {
            if (actions_ != nullptr) {
                actions_->perform(selector, button);
            }
        });
        // Greyed as the registry's action is, by its rules, and while the
        // action is refused its tooltip says why, as its menu item does; its
        // check mark is not taken, which would make the link and float
        // buttons toggles drawn pressed: their images say whether they are on.
        if (QAction* action = actions_ != nullptr ? actions_->action(selector) : nullptr) {
            // ownToolTip is the tooltip before any refusal and is restored when the refusal ends.
            // saysWhy is shared through a pointer so that the first call below and the copy
            // connected to changed see the same state.
            const auto follow = [this, item, action, selector, ownToolTip = item->toolTip(),
                                 saysWhy = std::make_shared<bool>(false)] {
                item->setEnabled(action->isEnabled());
                const std::optional<QString> why = actions_->refusal(selector);
                // An empty refusal text counts as no refusal.
                if (why && !why->isEmpty()) {
                    item->setToolTip(*why);
                    *saysWhy = true;
                } else if (std::exchange(*saysWhy, false)) {
                    item->setToolTip(ownToolTip);
                }
            };
            follow();
            // The connection is bound to the item, so it ends when a rebuild deletes the item.
            connect(action, &QAction::changed, item, follow);
        }
    }
    // The spinner always goes last, after the configured items.
    toolbar_->addAction(spinnerItem_);
    updateToolbarImages();
}

// Only items shown on the toolbar get an icon; the others are skipped.
void WindowController::updateToolbarImages() {
    const bool linkMode = settings::linkMode().get();
    const bool floating = settings::floatWindow().get();
    const std::pair<QString, QString> images[] = {
        {ToolbarIdentifiers::links(), linkMode ? "link.circle.fill" : "link.circle"},
        {ToolbarIdentifiers::floatWindow(), floating ? "pin.circle.fill" : "pin.circle"},
        {ToolbarIdentifiers::infoSidebar(), "sidebar.right"},
        {ToolbarIdentifiers::history(), "clock"},
    };
    for (const auto& [identifier, image] : images) {
        if (QAction* item = toolbarItem(identifier)) {
            item->setIcon(toolbarImage(image));
        }
    }
    updateRearrangeImage();
}

void WindowController::updateRearrangeImage() {
    if (QAction* item = toolbarItem(ToolbarIdentifiers::rearrange())) {
        item->setIcon(toolbarImage(isReorderingText_ ? QStringLiteral("checkmark.seal.fill")
                                                     : QStringLiteral("text.append")));
    }
}

// Each tooltip describes what a click will do: with link mode on, the link item offers to disable
// links. The info item keeps its current tooltip when the split view offers none.
void WindowController::validateToolbarItems() {
    const bool floating = isWindowFloating();
    const bool linkMode = settings::linkMode().get();
    if (QAction* item = toolbarItem(ToolbarIdentifiers::links())) {
        item->setToolTip(linkMode ? tr("Disables any links found in your text")
                                  : tr("Detects links in your text and makes them clickable"));
    }
    if (QAction* item = toolbarItem(ToolbarIdentifiers::floatWindow())) {
        item->setToolTip(floating ? tr("Allow Scrivloom to hide behind other windows")
                                  : tr("Keep Scrivloom on top of other all windows"));
    }
    if (QAction* item = toolbarItem(ToolbarIdentifiers::rearrange())) {
        item->setToolTip(isReorderingText_ ? tr("Save your rearranged text")
                                           : tr("Rearrange lines in your text using drag and drop"));
    }
    if (QAction* item = toolbarItem(ToolbarIdentifiers::infoSidebar())) {
        const ToolbarItemState state = split_->validateToolbarItem(ToolbarIdentifiers::infoSidebar());
        if (state.toolTip) {
            item->setToolTip(*state.toolTip);
        }
    }
}

// Offers one checkable choice for each entry of itemLooks, in the map's key order. Ticking a
// choice appends the item at the end of the current list, and unticking removes every copy of it.
void WindowController::showToolbarMenu(const QPoint& position) {
    QMenu menu(this);
    const QStringList shown = toolbarItemIdentifiers();
    for (const auto& [identifier, look] : itemLooks()) {
        QAction* choice = menu.addAction(tr(look.paletteLabel));
        choice->setCheckable(true);
        choice->setChecked(shown.contains(identifier));
        connect(choice, &QAction::toggled, this, [this, identifier = identifier](bool show) {
            QStringList items = toolbarItemIdentifiers();
            if (show) {
                items.append(identifier);
            } else {
                items.removeAll(identifier);
            }
            setToolbarItemIdentifiers(items);
        });
    }
    menu.addSeparator();
    connect(menu.addAction(tr("Restore Default Items")), &QAction::triggered, this,
            [this] { setToolbarItemIdentifiers(ToolbarIdentifiers::defaults()); });
    // exec blocks until the menu closes, and the choices' handlers run while the menu still
    // exists.
    menu.exec(toolbar_->mapToGlobal(position));
}

// While the application quits, the close goes through. Otherwise it is refused, and the window is
// either hidden or a quit is requested.
void WindowController::closeEvent(QCloseEvent* event) {
    if (ScrivloomApplication::isQuitting()) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    // An unset hidesWhenClosed counts as false.
    if (hidesWhenClosed && hidesWhenClosed()) {
        hide();
        return;
    }
    // The note's window is the application: left to Qt, its close would end
    // the application only with the last window, and the preview or
    // Settings would keep a process running whose note no one can reach.
    ScrivloomApplication::requestQuit();
}

void WindowController::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // The platform validates toolbar items as the window becomes active, so
    // a setting changed elsewhere shows up then.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        validateToolbarItems();
    }
    // The toolbar's images and the note's colours are taken from the
    // palette, so a new appearance draws them again.
    if (event->type() == QEvent::PaletteChange) {
        if (toolbar_ != nullptr) {
            updateToolbarImages();
        }
        if (NotePane* editor = textEditorViewController()) {
            editor->refreshHighlighting();
        }
    }
}

bool WindowController::eventFilter(QObject* watched, QEvent* event) {
    // Escape gives up the new order, as cancelReorder: does. The table's
    // list leaves the key to the view that holds it, so it arrives here
    // wherever the focus is in the table.
    if (event->type() == QEvent::KeyPress && isReorderingText_ && reorderTextViewController_ &&
        watched == reorderTextViewController_->view() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        cancelReorder();
        return true;
    }
    // Keeps the table edge to edge over the editor as the editor resizes. The event is not
    // consumed and goes on to the base filter.
    if (event->type() == QEvent::Resize && isReorderingText_ && reorderTextViewController_ &&
        watched == split_->detailItem()) {
        reorderTextViewController_->view()->setGeometry(split_->detailItem()->rect());
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace scrivloom
