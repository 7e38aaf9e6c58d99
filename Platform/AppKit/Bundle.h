#pragma once

#include <QString>
#include <optional>

namespace platform {

// The application's resource folder ("Resources"): beside the program in a
// build tree, or "share/scrivloom/Resources" under the install prefix.
namespace Bundle {

// The folder in use: the one set with setResourceDirectory, else the first of
// "<program folder>/Resources" and "<program folder>/../share/scrivloom/Resources"
// that exists. Nothing when none does. Needs a QCoreApplication for the
// program folder.
std::optional<QString> resourceDirectory();

// Points the lookup at `directory` (tests, and programs run from elsewhere);
// an empty string goes back to the search beside the program.
void setResourceDirectory(const QString& directory);

// The path of the resource file `name`.`type` (`type` may be empty) inside
// the resource folder; `name` may hold subfolders: "Sounds/Frog" with type
// "oga" names Resources/Sounds/Frog.oga.
// Nothing when the folder or the file is missing.
std::optional<QString> pathForResource(const QString& name, const QString& type);

}  // namespace Bundle
}  // namespace platform
