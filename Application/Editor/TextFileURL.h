#pragma once

#include <QUrl>
#include <functional>
#include <string>

namespace platform {
class UserDefaults;
}

namespace scrivloom::Constants {

// The note file, worked out afresh on every use so that a change of the
// setting takes effect at the next load or save (the old file stays where it
// is): the path in settings::customFilePath() when that is a non-empty string (taken
// as it is: no "~" expansion, nothing checked or created; a relative path is
// taken from the working folder), else "text.txt" in the application's folder
// (FileManager::applicationSupportDirectory, created when missing).
QUrl textFileURL();

// The same with other settings and another application folder (a second
// machine in tests).
QUrl textFileURL(platform::UserDefaults& defaults, const std::function<std::string()>& applicationFolder);

}  // namespace scrivloom::Constants
