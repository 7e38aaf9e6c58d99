#include "Application/Shell/EditingActions.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Application/Editor/NoteTextView.h"
#include "Application/Shell/ActionRegistry.h"
#include "Application/Shell/Selectors.h"

namespace scrivloom {

namespace {

// What the text field that has the keyboard focus allows now.
struct FocusedField {
    QWidget* widget = nullptr;
    bool editable = false;
    bool hasSelection = false;
    bool canUndo = false;
    bool canRedo = false;
    // Why nothing is left to undo, where the note gave back its earlier
    // steps (Note::undoGivenBack).
    std::optional<QString> undoGivenBack;
    bool canPaste = false;
    bool hasText = false;
    // It deletes a selection without copying it (the note's view does).
    bool deletes = false;
};

// Whether the clipboard holds text to paste. Asking it costs a round trip
// to the display server, and the items ask after every key the note takes,
// before the key is drawn: the answer is kept until the clipboard changes.
std::optional<bool> clipboardText;

// Forgets the answer on each change of the clipboard. Whatever weighs the
// items on such a change is connected after this, so that it finds the
// clipboard's new text.
void watchClipboard() {
    static QPointer<QClipboard> watched;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (watched != clipboard) {
        watched = clipboard;
        clipboardText.reset();
        QObject::connect(clipboard, &QClipboard::dataChanged, clipboard, [] { clipboardText.reset(); });
    }
}

bool clipboardHoldsText() {
    watchClipboard();
    if (!clipboardText) {
        clipboardText = !QGuiApplication::clipboard()->text().isEmpty();
    }
    return *clipboardText;
}

// What `focus` allows when it is a text field: the note's editor, or the
// field of a prompt or of the palette; nothing for any other widget. A
// field pastes plain text only, so it can paste while it takes edits and
// the clipboard holds text.
std::optional<FocusedField> textField(QWidget* focus) {
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        const bool editable = !line->isReadOnly();
        // A masked field gives its text to no one.
        const bool selection = line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        return FocusedField{line,
                            editable,
                            selection,
                            line->isUndoAvailable(),
                            line->isRedoAvailable(),
                            std::nullopt,
                            editable && clipboardHoldsText(),
                            !line->text().isEmpty()};
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
        const QTextDocument* document = text->document();
        // A note still coming in is read-only only until it is whole, which
        // the item makes it first: it takes what its key would take then.
        const auto* note = qobject_cast<const NoteTextView*>(text);
        const bool loading = note != nullptr && note->isLoading();
        const bool editable = loading ? note->isEditable() : !text->isReadOnly();
        // The note answers for its own history, whose oldest steps it may
        // have given back.
        const bool canUndo = note != nullptr ? note->note().isUndoAvailable() : document->isUndoAvailable();
        const bool canRedo = note != nullptr ? note->note().isRedoAvailable() : document->isRedoAvailable();
        return FocusedField{text,
                            editable,
                            text->textCursor().hasSelection(),
                            canUndo,
                            canRedo,
                            note != nullptr ? note->note().undoGivenBack() : std::nullopt,
                            editable && clipboardHoldsText(),
                            !document->isEmpty(),
                            note != nullptr};
    }
    return std::nullopt;
}

// Each runs the slot of its name that Qt's text fields have, on the focused
// one, as its key would.
// A focused text field takes their keys itself, before any shortcut; the
// items carry them for where no field does, and to show them.
struct EditingItem {
    std::string_view selector;
    const char* slot;
    bool (*canAct)(const FocusedField& field);
    const char* title;
    QKeySequence::StandardKey key;
    // Why the item is greyed, for its tooltip, where the field says more
    // than that it cannot act; null: no tooltip.
    std::optional<QString> (*greyedWhy)(const FocusedField& field) = nullptr;
};
constexpr EditingItem kEditingItems[] = {
    // Undo greyed where the note gave back its earlier steps would leave the
    // person wondering where they went.
    {selectors::kUndo, "undo", [](const FocusedField& field) { return field.editable && field.canUndo; },
     QT_TR_NOOP("Undo"), QKeySequence::Undo, [](const FocusedField& field) { return field.undoGivenBack; }},
    {selectors::kRedo, "redo", [](const FocusedField& field) { return field.editable && field.canRedo; },
     QT_TR_NOOP("Redo"), QKeySequence::Redo},
    {selectors::kCut, "cut", [](const FocusedField& field) { return field.editable && field.hasSelection; },
     QT_TR_NOOP("Cut"), QKeySequence::Cut},
    {selectors::kCopy, "copy", [](const FocusedField& field) { return field.hasSelection; },
     QT_TR_NOOP("Copy"), QKeySequence::Copy},
    {selectors::kPaste, "paste", [](const FocusedField& field) { return field.canPaste; },
     QT_TR_NOOP("Paste"), QKeySequence::Paste},
    {selectors::kSelectAll, "selectAll", [](const FocusedField& field) { return field.hasText; },
     QT_TR_NOOP("Select All"), QKeySequence::SelectAll},
    // Only the note's context menu shows it, without a key: the key of a
    // field that has none would delete the note's selection.
    {selectors::kDelete, "deleteSelection",
     [](const FocusedField& field) { return field.deletes && field.editable && field.hasSelection; },
     QT_TR_NOOP("Delete"), QKeySequence::UnknownKey},
};

QList<QKeySequence> keysOf(const EditingItem& item) {
    if (item.key == QKeySequence::UnknownKey) {
        return {};
    }
    return {item.key};
}

// The tooltip of `item` as the field that has the focus leaves it: empty
// unless the item is greyed for a reason the field gives.
QString greyedTip(const EditingItem& item, const std::optional<FocusedField>& field) {
    if (!field || item.greyedWhy == nullptr || item.canAct(*field)) {
        return QString();
    }
    return item.greyedWhy(*field).value_or(QString());
}

// The widget that had the keyboard focus last, a menu or the menu bar
// aside: they take the keyboard only while open, and their items act on
// the field that had it before.
class FollowedFocus {
public:
    QWidget* widget() const { return widget_; }
    // Follows `focus` unless it is a menu or the menu bar; true when it does.
    bool follow(QWidget* focus) {
        if (qobject_cast<QMenu*>(focus) != nullptr || qobject_cast<QMenuBar*>(focus) != nullptr) {
            return false;
        }
        widget_ = focus;
        return true;
    }
    std::optional<FocusedField> field() const { return textField(widget_); }

private:
    QPointer<QWidget> widget_;
};

// Brings the editing items in step with the followed field whenever what
// they read of it may have changed, while `actions` lives.
void keepInStep(const ActionRegistry& actions, const std::shared_ptr<FollowedFocus>& focus) {
    // Connections end with the items, which end with the registry.
    QAction* owner = actions.action(selectors::kUndo);
    // Every key changes the text, but seldom what an item reads of it; an
    // item is weighed (which asks for the front window) only when the field
    // now says otherwise than the item shows, not before each key is drawn.
    std::vector<std::pair<const EditingItem*, const QAction*>> items;
    for (const EditingItem& item : kEditingItems) {
        items.emplace_back(&item, actions.action(item.selector));
    }
    // The tooltip each item was last given for why it is greyed: an item
    // reads its title as its tooltip when it has none of its own, so what it
    // shows cannot tell.
    auto tips = std::make_shared<std::vector<QString>>(items.size());
    const auto validate = [&actions, focus, items, tips] {
        const std::optional<FocusedField> field = focus->field();
        for (std::size_t at = 0; at < items.size(); ++at) {
            const auto& [item, shown] = items[at];
            const QString tip = greyedTip(*item, field);
            if (shown->isEnabled() != (field && item->canAct(*field)) || tip != (*tips)[at]) {
                (*tips)[at] = tip;
                actions.validate(item->selector);
            }
        }
    };
    auto watched = std::make_shared<std::vector<QMetaObject::Connection>>();
    const auto watch = [owner, validate, watched, focus](QWidget* now) {
        if (!focus->follow(now)) {
            return;
        }
        for (const QMetaObject::Connection& connection : *watched) {
            QObject::disconnect(connection);
        }
        watched->clear();
        if (auto* line = qobject_cast<QLineEdit*>(now)) {
            watched->push_back(QObject::connect(line, &QLineEdit::textChanged, owner, validate));
            watched->push_back(QObject::connect(line, &QLineEdit::selectionChanged, owner, validate));
        } else if (auto* text = qobject_cast<QPlainTextEdit*>(now)) {
            watched->push_back(QObject::connect(text, &QPlainTextEdit::textChanged, owner, validate));
            watched->push_back(QObject::connect(text, &QPlainTextEdit::selectionChanged, owner, validate));
            watched->push_back(QObject::connect(text, &QPlainTextEdit::undoAvailable, owner, validate));
            watched->push_back(QObject::connect(text, &QPlainTextEdit::redoAvailable, owner, validate));
        }
        validate();
    };
    QObject::connect(qApp, &QApplication::focusChanged, owner,
                     [watch](QWidget*, QWidget* now) { watch(now); });
    watchClipboard();
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, owner, validate);
    watch(QApplication::focusWidget());
}

}  // namespace

void addEditingActions(ActionRegistry& actions) {
    auto focus = std::make_shared<FollowedFocus>();
    for (const EditingItem& item : kEditingItems) {
        const auto canAct = [&item, focus] {
            const auto field = focus->field();
            return field && item.canAct(*field);
        };
        // Only what the field would do for the key itself: the slots do not
        // ask, and an undo would change a read-only note.
        ActionRules rules = ActionRules::doing([&item, focus] {
                                if (const auto field = focus->field(); field && item.canAct(*field)) {
                                    QMetaObject::invokeMethod(field->widget, item.slot);
                                }
                            })
                                .shownAs(QObject::tr(item.title), keysOf(item))
                                .enabledWhile(canAct);
        if (item.greyedWhy != nullptr) {
            rules = std::move(rules).greyedBecause([&item, focus]() -> std::optional<QString> {
                const QString tip = greyedTip(item, focus->field());
                return tip.isEmpty() ? std::nullopt : std::optional<QString>(tip);
            });
        }
        actions.add(std::string(item.selector), std::move(rules));
    }
    keepInStep(actions, focus);
}

QList<QAction*> editingMenuItems(const ActionRegistry& actions) {
    return {actions.action(selectors::kUndo),
            actions.action(selectors::kRedo),
            nullptr,
            actions.action(selectors::kCut),
            actions.action(selectors::kCopy),
            actions.action(selectors::kPaste),
            actions.action(selectors::kDelete),
            nullptr,
            actions.action(selectors::kSelectAll)};
}

}  // namespace scrivloom
