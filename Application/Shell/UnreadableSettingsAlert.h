#pragma once

#include "Platform/AppKit/Alert.h"
#include "Platform/Foundation/SettingsFile.h"

namespace scrivloom {

// The alert that tells the person a settings file could not be read as
// settings, and where it is kept (or that it could not be moved, so that no
// settings are saved until the next start). Said only on standard error, it
// would never reach someone who started the program from their desktop. The
// main window shows it as a sheet, once for each file met.
platform::Alert unreadableSettingsAlert(const platform::UnreadableSettingsFile& met);

}  // namespace scrivloom
