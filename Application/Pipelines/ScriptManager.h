#pragma once

#include <QString>
#include <filesystem>
#include <vector>

namespace scrivloom {

// The user's scripts: every file whose extension is exactly "js" in the
// application's scripts folder. Nothing is cached; each call lists the folder
// afresh, so a script added or removed shows up at the next look.
class ScriptManager {
public:
    // One script file.
    struct JSScript {
        // The script file's absolute path, byte for byte as the file system
        // names it: a name that is not UTF-8 still opens.
        std::filesystem::path fileURL;

        // The file name without its last extension ("tidy.txt.js" is
        // "tidy.txt"), read as the system reads file names (bytes that are
        // not UTF-8 show as U+FFFD): the title of its menu item and palette
        // row, shown as it is (an "&" is no keyboard letter). A file named
        // only ".js" keeps its whole name, ".js": a person who put it in
        // the folder looks for it, and an empty title shows nothing to pick.
        QString name() const;

        bool operator==(const JSScript&) const = default;
    };

    static ScriptManager& shared();

    // The scripts of the scripts folder (created when missing), sorted by
    // name as the person's language sorts, without regard to case; empty
    // when the folder cannot be listed.
    std::vector<JSScript> scripts() const;

    // The same for any folder.
    static std::vector<JSScript> scriptsInFolder(const QString& folder);
};

}  // namespace scrivloom
