#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace scrivloom {

// Why the place a note file is named at cannot hold the note, found when the
// note is opened: otherwise the person would see an empty note and hear of it
// only when the first save failed, or a save would make a file where the
// note was meant to be found.
struct UnusableNotePlace {
    // The note file as it is named (a symbolic link stays unresolved).
    std::filesystem::path file;
    // Why, as a phrase that follows the path ("is a folder, not a file").
    std::string why;
    // Nothing there can be read as the note, and a file made there now could
    // land where the note is found later (a share mounted later): the note is
    // left unopened. False when only saving is refused (a folder that cannot
    // be written): the note is read as usual.
    bool unopened = true;
    // Whether the setting "customFilePath" named the place; the caller's to
    // say (unusableNotePlace leaves it false).
    bool namedBySetting = false;

    // "<file> <why>".
    std::string reason() const { return file.string() + " " + why; }
};

// Why `file` cannot hold the note; nothing when it can (a regular file, or
// none yet, in a folder this process may write). Unopened: a folder, a
// device, a pipe or other non-file; a path under a regular file; a missing
// folder; a symbolic link whose links run in a loop or whose target's folder
// is missing (platform::writeTarget). Opened: a folder that cannot be written
// (read-only, or closed to this user; the superuser passes the permissions).
// A link to a missing file in an existing folder can hold the note: saves
// write through it and make the file.
std::optional<UnusableNotePlace> unusableNotePlace(const std::filesystem::path& file);

}  // namespace scrivloom
