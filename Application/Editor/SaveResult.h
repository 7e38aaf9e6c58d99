#pragma once

#include <optional>
#include <string>

namespace scrivloom {

// How a save of the note ended: whether the note file now holds the text.
struct SaveResult {
    // Why the note file does not hold the text (a full disk, a folder that
    // may not be written, a folder or pipe in the file's place); nothing when
    // it does.
    std::optional<std::string> failure;

    bool written() const { return !failure; }
};

}  // namespace scrivloom
