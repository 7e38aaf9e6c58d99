#pragma once

#include <QString>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// A pasteboard that other programs of the same user find by its name: the
// file "<name>" in the folder pasteboards(), written whole and atomically
// (a reader sees the old contents or the new, never a part), mode 0600 in a
// 0700 folder, as the text is the user's note.
class NamedPasteboard {
public:
    // `name` is a plain file name (no "/", not "." or ".."); anything else is
    // a programmer error and ends the process.
    explicit NamedPasteboard(std::string name);

    // $XDG_RUNTIME_DIR/org.scrivloom.Scrivloom/pasteboards. Without a usable
    // runtime folder (unset, empty or relative) the application's caches
    // folder holds "pasteboards" instead.
    static std::filesystem::path pasteboards();

    const std::string& name() const { return name_; }
    std::filesystem::path path() const;

    // Empties the pasteboard: the file goes. True when no file is left.
    bool clearContents();
    // Replaces the contents with `text` in UTF-8. False, with the old
    // contents left as they were, when the folder or file cannot be written.
    bool setString(const QString& text);
    // The contents; nothing when the pasteboard is empty or unreadable.
    std::optional<QString> string() const;

private:
    std::string name_;
};

}  // namespace platform
