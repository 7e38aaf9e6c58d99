#pragma once

#include <QUrl>
#include <functional>
#include <optional>
#include <string>

namespace platform {
class UserDefaults;
}

namespace scrivloom::Constants {

// The note file, worked out afresh on every use so that a change of the
// setting takes effect at the next load or save (the old file stays where it
// is): the path in settings::customFilePath() when that is text naming an
// absolute path (taken as it is: nothing checked or created), else "text.txt"
// in the application's folder (FileManager::applicationSupportDirectory,
// created when missing). A path that is not absolute ("notes.txt",
// "~/notes.txt") is never taken from the working folder, which is wherever
// the program happened to be started, and neither is a value of another kind.
QUrl textFileURL();

// The same with other settings and another application folder (a second
// machine in tests).
QUrl textFileURL(platform::UserDefaults& defaults, const std::function<std::string()>& applicationFolder);

// The note file as textFileURL() answers it, and why the custom path was
// passed over for the usual place.
struct NoteFilePlace {
    QUrl url;
    // What the setting holds instead of an absolute path, as one phrase
    // ("\"notes.txt\" is not an absolute path"); nothing when it was taken,
    // or is missing or empty.
    std::optional<std::string> customPathPassedOver;
    // Whether `url` is the setting's path.
    bool namedBySetting = false;
};
NoteFilePlace noteFilePlace(platform::UserDefaults& defaults,
                            const std::function<std::string()>& applicationFolder);

}  // namespace scrivloom::Constants
