#pragma once

#include <QString>
#include <vector>

namespace scrivloom {

// The user's scripts: every file whose extension is exactly "js" in the
// application's scripts folder. Nothing is cached; each call lists the folder
// afresh, so a script added or removed shows up at the next look.
class ScriptManager {
public:
    // One script file.
    struct JSScript {
        // The script file's absolute path.
        QString fileURL;

        // The file name without its last extension ("tidy.txt.js" is
        // "tidy.txt"): the title of its menu item and palette row.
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
