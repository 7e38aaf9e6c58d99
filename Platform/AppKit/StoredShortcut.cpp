/*
 * Keeps one key combination in user defaults as Qt's portable text. fromText and toText convert
 * between the two forms, while read and write go through the standard defaults. isUsable judges
 * whether a combination may be bound at all.
 */
#include <QKeySequence>

#include "Platform/AppKit/HotKeyBinder.h"
#include "Platform/Foundation/UserDefaults.h"

namespace platform::StoredShortcut {

std::optional<QKeyCombination> fromText(const std::string& text) {
    const QKeySequence sequence =
        QKeySequence::fromString(QString::fromStdString(text), QKeySequence::PortableText);
    // Refuses empty or unreadable text, text of several chords ("Ctrl+A, B" counts 2), and a chord
    // without a known key.
    if (sequence.count() != 1 || sequence[0].key() == Qt::Key_unknown || sequence[0].key() == 0) {
        return std::nullopt;
    }
    return sequence[0];
}

std::string toText(QKeyCombination shortcut) {
    return QKeySequence(shortcut).toString(QKeySequence::PortableText).toStdString();
}

std::optional<QKeyCombination> read(const std::string& key) {
    // Only text: a number would otherwise read as the key of its digits.
    const auto stored = UserDefaults::standard().objectForKey(key);
    const std::string* text = stored ? stored->get<std::string>() : nullptr;
    // A value stored as anything but text reads as no shortcut.
    return text != nullptr ? fromText(*text) : std::nullopt;
}

void write(const std::optional<QKeyCombination>& shortcut, const std::string& key) {
    if (shortcut) {
        UserDefaults::standard().setString(toText(*shortcut), key);
    } else {
        // No shortcut removes the key, so a later read answers nothing.
        UserDefaults::standard().removeObject(key);
    }
}

bool isUsable(QKeyCombination shortcut) {
    const Qt::KeyboardModifiers modifiers = shortcut.keyboardModifiers();
    const Qt::Key key = shortcut.key();
    if (key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_Meta || key == Qt::Key_Shift ||
        key == Qt::Key_unknown) {
        return false;
    }
    // A bare modifier was refused above. Beyond that, Control, Alt or Meta is needed, or a
    // function key. Shift+A fails, Ctrl+Shift+A passes, and F5 alone passes.
    return (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0 ||
           (key >= Qt::Key_F1 && key <= Qt::Key_F35);
}

}  // namespace platform::StoredShortcut
