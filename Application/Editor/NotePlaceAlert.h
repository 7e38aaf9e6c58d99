#pragma once

#include <QUrl>
#include <string>

#include "Application/Editor/UnusableNotePlace.h"
#include "Platform/AppKit/Alert.h"

namespace scrivloom {

// The alert that tells the person the setting "customFilePath" was passed
// over (`why`, Constants::NoteFilePlace) and that the note is read from and
// saved to `noteFile`, its usual place. Without it the note the person
// expects at their path would seem lost. The editor pane says it in the
// window's bar, once each time the setting comes to be passed over.
platform::Alert passedOverNotePathAlert(const std::string& why, const QUrl& noteFile);

// The alert that tells the person, at the start, that the note's place
// cannot hold the note (`place`): that the note is not opened and nothing
// typed is saved over what is there, or that it is opened but cannot be
// saved there; either way, that it is not saved anywhere else. Without it
// the note would show empty, or take typing, with no word until the first
// save failed. The editor pane says it on the line of saves of the window's
// bar, which stays while saves cannot go there.
platform::Alert unusableNotePlaceAlert(const UnusableNotePlace& place);

}  // namespace scrivloom
