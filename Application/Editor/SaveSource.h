#pragma once

namespace scrivloom {

// What a save of the note carries. A text pulled from the sync folder is
// already the note file's and the record's: the editor saves it again only
// to be sure the file holds what it shows. Taken for an edit of this
// machine's, a pulled text that a newer pull overtook on its way to the
// writer would go back to the sync folder over that newer text.
enum class SaveSource {
    // Typing or any other change made here since the last pulled text.
    Edit,
    // The last pulled text the editor was handed, with nothing changed since.
    PulledText,
};

}  // namespace scrivloom
