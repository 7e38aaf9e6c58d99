#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace scrivloom {

// ----- Items whose target this machine lacks
//
// The menus keep every item, but an item whose target cannot be had here is
// greyed with a tooltip that says why, and a pick of it from the palette or
// another program shows the same words instead of doing nothing. Programs
// come and go, so the answer is asked again each time. Main thread only.

// Why the action of `selector` cannot work on this machine now, in words for
// a tooltip and an alert; nothing when it can (and for every selector not
// named here):
// - the commands of the browser whose tabs nothing here can read;
// - "StreamToMarked:": no installed program opens "x-marked:" addresses;
// - "ExportToDrafts:": no installed program opens "drafts:" addresses;
// - "revealAppleVoiceMemos:": there is no folder of Voice Memos recordings.
std::optional<QString> whyUnavailableHere(std::string_view selector);

// whyUnavailableHere(selector) as an action's rule, asked anew each time;
// `selector` outlives the rule (a literal, or a row of the action table).
std::function<std::optional<QString>()> unavailableHere(std::string_view selector);

// The folder "Recordings" inside "com.apple.voicememos" of the user's data
// folder (the one that holds the application's own data folder); it is not
// created.
std::string voiceMemosRecordingsFolder();

}  // namespace scrivloom
