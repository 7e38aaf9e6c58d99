#pragma once

#include <QString>
#include <optional>
#include <string>

namespace scrivloom {

// One entry of the command palette: a built-in command of the catalogue, a
// Service of another program, or a user script. A value, copied freely.
struct CommandItem {
    // The title shown and matched; independent of the command's own title.
    QString name;
    // The application delegate's action that runs the entry ("Lowercase:").
    std::string selector;
    // How often the entry's command has run, when the list was built.
    int runCount = 0;
    // The name of an image drawn before the title; nothing for catalogue rows.
    std::optional<QString> image;
    // Stable identity: two lower-case words joined by "." for catalogue rows.
    QString uuid;

    bool operator==(const CommandItem&) const = default;
};

}  // namespace scrivloom
