#pragma once

#include <QUrl>
#include <string>

#include "Platform/AppKit/Alert.h"

namespace scrivloom {

// The alert that tells the person the setting "customFilePath" was passed
// over (`why`, Constants::NoteFilePlace) and that the note is read from and
// saved to `noteFile`, its usual place. Without it the note the person
// expects at their path would seem lost. The editor pane shows it as a
// sheet on its window, once each time the setting comes to be passed over.
platform::Alert passedOverNotePathAlert(const std::string& why, const QUrl& noteFile);

}  // namespace scrivloom
