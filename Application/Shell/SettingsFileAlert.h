#pragma once

#include "Platform/AppKit/Alert.h"
#include "Platform/Foundation/SettingsFile.h"

namespace scrivloom {

// The alert that tells the person what became of the settings file: set
// aside and where it is kept, left as it is because it could not be read,
// or not written because the settings grew too large; and what that means
// for the settings in use. It says only what has happened: a new file is
// named only once it was written. Said only on standard error, it would
// never reach someone who started the program from their desktop. The main
// window says it in its bar, once for each notice.
platform::Alert settingsFileAlert(const platform::SettingsFileNotice& notice);

}  // namespace scrivloom
